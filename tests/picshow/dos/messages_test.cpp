// The viewer's texts: as the program states them, and the same bytes in the 16-bit viewer as in C++.
#include "picshow/dos_viewer/messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "picshow/dos_viewer/dos_viewer.h"

namespace picshow::messages {
namespace {

TEST(ViewerMessages, HelpTextHasSixIndentedLines) {
  EXPECT_EQ(help_text,
            "       Command line display overrides:\r\n"
            "       /CGA - CGA card\r\n"
            "       /EGA - EGA card\r\n"
            "       /VGA - VGA and super VGA cards\r\n"
            "       /HER - Hercules monochrome card\r\n"
            "       /VER - Displays version information\r\n");
}

TEST(ViewerMessages, VersionTextHasThreeLinesNamingTheMakerAndVersion) {
  const std::string_view first =
      "This is a self executing picture created by Halcyon Mosaicry, from Velquorin\r\n";
  ASSERT_TRUE(version_text.starts_with(first));
  const auto rest = version_text.substr(first.size());
  const auto second_end = rest.find("\r\n");
  ASSERT_NE(second_end, std::string_view::npos);
  EXPECT_TRUE(rest.substr(0, second_end).ends_with(". The version"));
  EXPECT_EQ(rest.substr(second_end + 2), "number of the software in this picture is 1.1.\r\n");
}

TEST(ViewerMessages, FailureTexts) {
  EXPECT_EQ(no_card_text, "No graphics card available\r\n");
  EXPECT_EQ(inappropriate_text, "Inappropriate video card.\r\n");
}

// DOS prints up to the dollar sign: each text must stand in the viewer's bytes exactly, followed by one.
TEST(ViewerMessages, TheViewerCarriesEachTextEndedByADollarSign) {
  const auto viewer = picshow::dos_viewer();
  for (const std::string_view text : {help_text, version_text, no_card_text, inappropriate_text}) {
    const std::string wanted = std::string(text) + '$';
    EXPECT_NE(std::search(viewer.begin(), viewer.end(), wanted.begin(), wanted.end()), viewer.end()) << text;
  }
}

TEST(ViewerImage, StartsWithANearJumpPastThePaletteAndEndsAt10B0h) {
  const auto viewer = picshow::dos_viewer();
  ASSERT_EQ(viewer.size(), 0x10B0u);
  ASSERT_EQ(viewer[0], 0xE9);
  const unsigned entry = 3u + static_cast<unsigned>(viewer[1] | viewer[2] << 8);
  EXPECT_GE(entry, 0x336u);
  EXPECT_LT(entry, 0x10B0u);
  EXPECT_TRUE(std::all_of(viewer.begin() + 3, viewer.begin() + 0x336, [](auto b) { return b == 0; }))
      << "the header and palette are the writer's";
}

}  // namespace
}  // namespace picshow::messages
