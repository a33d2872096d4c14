/*
 * Checks the closing text that show_farewell leaves on the screen and the scrambled form in which
 * its lines are stored. One table of lines in UTF-8 is the reference: to_cp866 turns it into
 * screen bytes, while unscramble and to_utf8 bring stored bytes back to readable text. The tests
 * hold the drawn screen, the stored bytes and the bytes of the built library against that table.
 */
#include "fakeide/shell/farewell.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "pc/cp866.h"
#include "pc/machine.h"
#include "pc/virtual_clock.h"

namespace {

// The farewell as the user reads it, with the rows it goes to.
struct Line {
  std::string_view utf8;
  int row;
  std::size_t length;
};
constexpr std::array<Line, 4> farewell = {{
    {"Спасибо за приятно проведённое время!", 1, 37},
    {"Ваши файлы не пострадали (почти все).", 2, 37},
    {"Ваши нервы, надеемся, тоже в порядке.", 3, 37},
    {"До новых встреч! Выключайте компьютер осторожно...", 5, 50},
}};

// The machine takes the clock and the console takes the machine, so the members must stay declared
// in this order.
struct Pc {
  pc::VirtualClock clock;
  pc::Machine machine{clock};
  console::Console con{machine};
};

// Bytes below 0x20 become question marks, which keeps a failure message printable when the
// unscrambling goes wrong.
std::string to_utf8(const std::vector<std::uint8_t>& cp866) {
  std::string out;
  for (std::uint8_t byte : cp866) pc::append_utf8(out, byte < 0x20 ? U'?' : pc::cp866_unicode[byte]);
  return out;
}

// The text must be valid UTF-8, and each character needs a CP866 form, since value() throws where
// there is none.
std::vector<std::uint8_t> to_cp866(std::string_view utf8) {
  std::vector<std::uint8_t> out;
  while (!utf8.empty()) {
    const auto decoded = pc::decode_utf8(utf8);
    out.push_back(pc::cp866_from_unicode(decoded->character).value());
    utf8.remove_prefix(decoded->length);
  }
  return out;
}

// The key byte at position i is start + i cut to eight bits. XOR undoes itself, so the same step
// scrambles and restores; a start of 0xFE would give the keys FE, FF, 00, 01.
std::vector<std::uint8_t> unscramble(std::span<const std::uint8_t> stored, std::uint8_t start) {
  std::vector<std::uint8_t> plain;
  for (std::size_t i = 0; i < stored.size(); ++i)
    plain.push_back(static_cast<std::uint8_t>(stored[i] ^ ((start + i) & 0xFF)));
  return plain;
}

TEST(Farewell, LeavesFourLinesOnABlankScreenAndTheCursorBehindTheLast) {
  Pc p;
  // The marks and the odd attribute show that the farewell clears the screen and sets its own
  // colour.
  p.machine.screen.fill({'#', 0x1E});
  p.con.set_attribute(0x4F);
  fakeide::show_farewell(p.con);

  std::array<std::vector<std::uint8_t>, 26> rows;  // 1-based
  // Rows without a line keep an empty vector, so row 4 and rows 6 to 25 must be blank all the way
  // across.
  for (const Line& line : farewell) rows[line.row] = to_cp866(line.utf8);
  for (int row = 1; row <= 25; ++row)
    for (int column = 1; column <= 80; ++column) {
      const auto& text = rows[row];
      const std::uint8_t want = column <= static_cast<int>(text.size()) ? text[column - 1] : ' ';
      const pc::Cell cell = p.machine.screen.cell(column - 1, row - 1);
      ASSERT_EQ(cell.character, want) << "column " << column << ", row " << row;
      ASSERT_EQ(cell.attribute, 0x07) << "column " << column << ", row " << row;
    }
  // The last line fills columns 1 to 50 of row 5, which leaves the cursor at 51.
  EXPECT_EQ(p.con.cursor_column(), 51);
  EXPECT_EQ(p.con.cursor_row(), 5);
  EXPECT_EQ(p.con.attribute(), 0x07);
}

TEST(Farewell, StoredLinesUnscrambleToTheTextAtTheirLengths) {
  for (int j = 1; j <= 4; ++j) {
    const Line& line = farewell[j - 1];
    const auto stored = fakeide::stored_farewell_line(j);
    ASSERT_EQ(stored.size(), line.length) << "line " << j;
    const auto plain = unscramble(stored, fakeide::farewell_key_start);
    EXPECT_EQ(to_utf8(plain), line.utf8) << "line " << j;
  }
  EXPECT_TRUE(fakeide::stored_farewell_line(0).empty());
  EXPECT_TRUE(fakeide::stored_farewell_line(5).empty());
}

TEST(Farewell, LinesThatBeginAlikeAreStoredAlike) {
  // Lines 2 and 3 both begin "Ваши " and part at their sixth character; every line starts on the same key.
  const auto second = fakeide::stored_farewell_line(2);
  const auto third = fakeide::stored_farewell_line(3);
  // Equal characters under equal key bytes give equal stored bytes, so the five shared ones match
  // and the sixth cannot.
  EXPECT_TRUE(std::equal(second.begin(), second.begin() + 5, third.begin()));
  EXPECT_NE(second[5], third[5]);
}

TEST(Farewell, NoStoredByteIsItsPlainByte) {
  // The key runs from the start value over 50 characters without reaching 0 (mod 256), so no plain byte
  // shows through unchanged.
  for (int j = 1; j <= 4; ++j) {
    const auto stored = fakeide::stored_farewell_line(j);
    const auto plain = to_cp866(farewell[j - 1].utf8);
    for (std::size_t i = 0; i < stored.size(); ++i)
      EXPECT_NE(stored[i], plain[i]) << "line " << j << ", " << i;
  }
}

TEST(Farewell, TheLibraryHoldsNoReadableLine) {
  std::ifstream file(FAREWELL_LIBRARY, std::ios::binary);
  ASSERT_TRUE(file) << FAREWELL_LIBRARY;
  const std::vector<char> library{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  ASSERT_FALSE(library.empty());
  for (const Line& line : farewell) {
    // A line of 37 characters has 30 such runs, starting at 0 to 29.
    const auto plain = to_cp866(line.utf8);
    // Any run of eight plain bytes would give a line away; so would the UTF-8 text.
    for (std::size_t i = 0; i + 8 <= plain.size(); ++i)
      EXPECT_EQ(std::search(library.begin(), library.end(), plain.begin() + i, plain.begin() + i + 8),
                library.end())
          << line.utf8 << " at " << i;
    EXPECT_EQ(std::search(library.begin(), library.end(), line.utf8.begin(), line.utf8.end()), library.end());
  }
  // The stored form is there.
  const auto stored = fakeide::stored_farewell_line(4);
  // The cast is needed because char may be signed. Finding the stored line also shows that the
  // searches above looked through the right file.
  EXPECT_NE(std::search(library.begin(), library.end(), stored.begin(), stored.end(),
                        [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }),
            library.end());
}

}  // namespace
