// The stand-in viewer's hand-assembled bytes, read back by binutils' disassembler.
#include "picshow/format/stand_in_viewer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "picshow/format/picture_writer.h"
#include "tests/support/temp_dir.h"

namespace picshow {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes a picture of 8 by 1 pixels and drops the file's first 64 bytes, so that offsets in the
// result count from the start of the load image. A failed write gives an empty result, which the
// size check in the test catches.
Bytes load_image_of_a_picture() {
  const Picture picture{
      .width = 8, .height = 1, .planes = 4, .palette = standard_palette(), .pixels = Bytes(8, 1)};
  std::string error;
  const Bytes file = write_picture_file(picture, error).value_or(Bytes{});
  return file.size() > 64 ? Bytes(file.begin() + 64, file.end()) : Bytes{};
}

// "jmp 0x336" and the like, one line an instruction, from objdump's listing of 16-bit code.
std::vector<std::string> instructions(const std::filesystem::path& image, std::size_t start,
                                      std::size_t stop) {
  // The image is raw bytes without a format, so the listing needs the machine type and the range.
  // The stop address is exclusive: 0 to 3 covers the three bytes e9 33 03, a jump of 333h from
  // offset 3 to 336h.
  const std::string command = "objdump -D -b binary -mi8086 --start-address=" + std::to_string(start) +
                              " --stop-address=" + std::to_string(stop) + " " + image.string() +
                              " 2>/dev/null";
  // pclose runs on each way out of the function. A failed popen gives an empty list, which no
  // expected listing equals.
  const std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), &pclose);
  std::vector<std::string> result;
  if (!pipe) return result;
  char line[256];
  while (std::fgets(line, sizeof line, pipe.get())) {
    // "   0:\te9 33 03             \tjmp    0x336": the text after the second tab.
    std::string text(line);
    const auto first_tab = text.find('\t');
    // The search is not repeated after npos, since npos + 1 wraps to 0 and would find a tab from
    // the start again. Headings and blank lines of the listing have no second tab and are skipped.
    const auto second_tab = first_tab == std::string::npos ? first_tab : text.find('\t', first_tab + 1);
    if (second_tab == std::string::npos) continue;
    std::istringstream words(text.substr(second_tab + 1));
    std::string mnemonic;
    std::string operands;
    words >> mnemonic >> operands;
    result.push_back(operands.empty() ? mnemonic : mnemonic + " " + operands);
  }
  return result;
}

TEST(StandInViewer, PrintsItsMessageAndEndsWithReturnCode2) {
  if (std::system("command -v objdump >/dev/null") != 0) GTEST_SKIP() << "binutils' objdump is not installed";
  const Bytes image = load_image_of_a_picture();
  ASSERT_GT(image.size(), viewer_end);
  testing_support::TempDir directory;
  const auto path = directory.path() / "image.bin";
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // objdump opens the file.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));

  EXPECT_EQ(instructions(path, 0, 3), std::vector<std::string>{"jmp 0x336"});
  // DOS starts a program with DS at its prefix segment, so CS is copied to DS before function 09h
  // reads the text at DS:DX. The seven instructions take 1+1+3+2+2+3+2 = 14 bytes, from 336h to
  // 344h, the offset loaded into DX. 4C02h ends the program with code 2.
  const std::vector<std::string> expected{"push %cs",  "pop %ds",         "mov $0x344,%dx", "mov $0x9,%ah",
                                          "int $0x21", "mov $0x4c02,%ax", "int $0x21"};
  EXPECT_EQ(instructions(path, viewer_offset, stand_in_message_offset), expected);
  // DOS function 09h prints up to the dollar sign: one line, then nothing but zeros up to the stack.
  const std::string message(image.begin() + 0x344, image.begin() + 0x344 + stand_in_message.size());
  EXPECT_EQ(message, "This picture's DOS viewer is missing; show it with sdpic.\r\n$");
  EXPECT_TRUE(std::all_of(image.begin() + 0x344 + static_cast<std::ptrdiff_t>(stand_in_message.size()),
                          image.begin() + viewer_data_offset, [](std::uint8_t byte) { return byte == 0; }));
}

}  // namespace
}  // namespace picshow
