// The 16-bit viewer's image: its jump, the area it leaves to the writer, and the texts it prints, which
// must be the same bytes as the Linux picshow's.
#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>

#include "picshow/dos_viewer/dos_viewer.h"
#include "picshow/program/texts.h"

namespace picshow {
namespace {

// DOS prints up to the dollar sign: each text must stand in the viewer's bytes exactly, ended by one.
TEST(ViewerImage, CarriesEachOfPicshowsTextsEndedByADollarSign) {
  const auto viewer = dos_viewer();
  for (const std::string_view text :
       {help_text, version_text, no_graphics_card_text, inappropriate_card_text}) {
    ASSERT_TRUE(text.ends_with('$'));
    EXPECT_NE(std::search(viewer.begin(), viewer.end(), text.begin(), text.end()), viewer.end()) << text;
  }
}

TEST(ViewerImage, StartsWithANearJumpPastThePaletteAndEndsAt10B0h) {
  const auto viewer = dos_viewer();
  ASSERT_EQ(viewer.size(), 0x10B0u);
  ASSERT_EQ(viewer[0], 0xE9);
  const unsigned entry = 3u + static_cast<unsigned>(viewer[1] | viewer[2] << 8);
  EXPECT_GE(entry, 0x336u);
  EXPECT_LT(entry, 0x10B0u);
  EXPECT_TRUE(std::all_of(viewer.begin() + 3, viewer.begin() + 0x336, [](auto b) { return b == 0; }))
      << "the header and palette are the writer's";
}

}  // namespace
}  // namespace picshow
