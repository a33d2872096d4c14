/*
 * Checks transfer_line against fixed cases, then pack_line by sending its output back through
 * transfer_line and by looking at the packed bytes themselves. In packed data a byte of C0h or
 * above is a run whose low six bits count how often the next byte is repeated, and a lower byte
 * stands for itself. Destinations start out filled with a marker value, so a byte that was not
 * written can be told from one that was.
 */
#include "picshow/format/line_codec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace picshow {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Bytes of the destination that the line must leave alone.
constexpr std::uint8_t untouched = 0xEE;

// line_length is how many bytes the line produces and destination_size how many of them can be
// kept. expected_taken counts source bytes, which is how a caller finds the start of the next
// line.
struct LineCase {
  std::string name;
  Bytes data;
  bool packed;
  std::size_t line_length;
  std::size_t destination_size;
  Bytes expected_destination;
  std::size_t expected_taken;
};

// In the run that crosses the line end, C6h asks for six bytes of 09h but only three places are
// left after 01h, so three are written and 02h is not taken. In the line wider than its
// destination, five source bytes produce 2 + 1 + 3 = 6 bytes, of which the first three are kept.
const LineCase line_cases[] = {
    {"literals", {0x01, 0x02, 0xBF}, true, 3, 3, {0x01, 0x02, 0xBF}, 3},
    {"run_of_one_carries_a_byte_of_c0h_or_above", {0xC1, 0xC0, 0xC1, 0xFF}, true, 2, 2, {0xC0, 0xFF}, 4},
    {"run_of_63_ends_the_line_before_the_next_lines_byte",
     {0xFF, 0x07, 0x05},
     true,
     63,
     63,
     Bytes(63, 0x07),
     2},
    {"run_crossing_the_line_end_is_cut", {0x01, 0xC6, 0x09, 0x02}, true, 4, 4, {0x01, 0x09, 0x09, 0x09}, 3},
    {"count_0_takes_its_value_byte_and_produces_nothing",
     {0xC0, 0xAA, 0x05, 0x06},
     true,
     2,
     2,
     {0x05, 0x06},
     4},
    {"data_cut_short_before_a_runs_value",
     {0x01, 0xC3},
     true,
     4,
     4,
     {0x01, untouched, untouched, untouched},
     2},
    {"data_cut_short_in_literals", {0x01}, true, 3, 3, {0x01, untouched, untouched}, 1},
    {"no_data", {}, true, 3, 3, {untouched, untouched, untouched}, 0},
    {"line_wider_than_the_destination_is_read_whole",
     {0xC2, 0x04, 0x08, 0xC3, 0x01, 0x09},
     true,
     6,
     3,
     {0x04, 0x04, 0x08},
     5},
    {"line_narrower_than_the_destination", {0xC2, 0x04}, true, 2, 4, {0x04, 0x04, untouched, untouched}, 2},
    {"stored_line_wider_than_the_destination", {1, 2, 3, 4, 5, 6, 7}, false, 5, 3, {1, 2, 3}, 5},
    {"stored_bytes_of_c0h_and_above_stand_for_themselves", {0xC3, 0xFF}, false, 2, 2, {0xC3, 0xFF}, 2},
    {"stored_data_cut_short", {1, 2}, false, 5, 3, {1, 2, untouched}, 2},
};

class TransferLine : public testing::TestWithParam<LineCase> {};

TEST_P(TransferLine, WritesTheCopyLengthAndCountsTheBytesTaken) {
  const LineCase& line = GetParam();
  Bytes destination(line.destination_size, untouched);
  EXPECT_EQ(transfer_line(line.data, line.packed, line.line_length, destination), line.expected_taken);
  EXPECT_EQ(destination, line.expected_destination);
}

INSTANTIATE_TEST_SUITE_P(Lines, TransferLine, testing::ValuesIn(line_cases),
                         [](const auto& test_case) { return test_case.param.name; });

// Lines with long runs, single bytes of every value and runs of bytes of C0h and above.
std::vector<Bytes> sample_lines() {
  std::mt19937 random(7);
  std::vector<Bytes> lines{{}, Bytes(63, 0xC0), Bytes(64, 0x00), Bytes(200, 0xFF)};
  Bytes every_value;
  for (int value = 0; value < 256; ++value) every_value.push_back(static_cast<std::uint8_t>(value));
  lines.push_back(every_value);
  for (int line = 0; line < 50; ++line) {
    Bytes bytes;
    // Runs of 1 to 70 bytes go past the 63 that one count can hold. A line ends up 300 to 369
    // bytes long.
    while (bytes.size() < 300)
      bytes.insert(bytes.end(), random() % 70 + 1, static_cast<std::uint8_t>(random()));
    lines.push_back(bytes);
  }
  return lines;
}

TEST(PackLine, EveryLineComesBackThroughTransferLine) {
  for (const Bytes& line : sample_lines()) {
    Bytes packed{0x5A};  // packing appends
    pack_line(line, packed);
    ASSERT_EQ(packed.front(), 0x5A);
    const std::span<const std::uint8_t> data = std::span(packed).subspan(1);
    Bytes unpacked(line.size(), untouched);
    // Taking exactly data.size() bytes shows that packing left nothing over after the line.
    EXPECT_EQ(transfer_line(data, true, line.size(), unpacked), data.size());
    EXPECT_EQ(unpacked, line);
  }
}

TEST(PackLine, WritesNoEmptyRunsAndNoBareBytesOfC0hOrAbove) {
  for (const Bytes& line : sample_lines()) {
    Bytes packed;
    pack_line(line, packed);
    for (std::size_t i = 0; i < packed.size(); ++i) {
      if (packed[i] < 0xC0) continue;
      EXPECT_NE(packed[i], 0xC0);
      ASSERT_LT(i + 1, packed.size()) << "a run without its value";
      // A single byte below C0h costs one byte on its own; written as a run it would cost two.
      if (packed[i] == 0xC1) {
        EXPECT_GE(packed[i + 1], 0xC0);
      }
      // Steps over the run's value, which may itself be C0h or above and must not be read as a
      // count.
      ++i;
    }
  }
}

TEST(PackLine, PacksRunsTo63AndAByteOfC0hOrAboveAsARunOfOne) {
  Bytes packed;
  // 64 equal bytes are one more than a run can hold: FFh 11h gives 63 of them and the last stands
  // alone as 11h.
  pack_line(Bytes(64, 0x11), packed);
  EXPECT_EQ(packed, (Bytes{0xFF, 0x11, 0x11}));
  packed.clear();
  pack_line(Bytes{0xC7, 0x20, 0x20}, packed);
  EXPECT_EQ(packed, (Bytes{0xC1, 0xC7, 0xC2, 0x20}));
}

}  // namespace
}  // namespace picshow
