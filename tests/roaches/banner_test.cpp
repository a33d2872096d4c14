/*
 * Checks what installing writes on the text screen: a ten-cell name in changing colours, then a
 * 48-cell message, starting at the cursor. Each test prepares the screen first, because the banner
 * is drawn during install, and then reads single cells back without running a tick.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/roaches/roach_rig.h"

namespace {

using roach_rig::Rig;

constexpr const char* name = " SHUSHERY ";
constexpr const char* message = "already lives in your computer! Wait for him... ";
// set_text_colour(128 + i) keeps the background, takes i AND 15 and sets blink; raise_intensity sets bit 3.
constexpr std::uint8_t name_colours[10] = {9, 10, 11, 12, 13, 14, 15, 8, 9, 10};

struct BannerCase {
  const char* what;
  int column, row;            // the cursor at start-up
  std::uint8_t under_cursor;  // the attribute found there
  // Differs from row only when the line feed after the banner scrolls the screen: from row 24 the
  // text moves up to 23 and the cursor stays on 24.
  int banner_row;             // where the banner ends up
};

TEST(Banner, BlinksTheNameOverTheBackgroundUnderTheCursorThenTheMessageInGreen) {
  const BannerCase cases[] = {
      {"top left on grey", 0, 0, 0x07, 0},
      {"mid-screen on red with blink", 5, 3, 0xCE, 3},
      {"on the last row, which scrolls", 0, 24, 0x1F, 23},
  };
  for (const BannerCase& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig;
    auto& screen = rig.machine.screen;
    screen.fill({'x', c.under_cursor});
    screen.cursor_column = static_cast<std::uint8_t>(c.column);
    screen.cursor_row = static_cast<std::uint8_t>(c.row);
    rig.install();
    // Keeps the three background bits and drops blink and foreground: 0xCE gives 0x40, so the
    // first name cell is 0x80 | 0x40 | 9 = 0xC9.
    const std::uint8_t background = c.under_cursor & 0x70;
    for (int i = 0; i < 10; ++i) {
      const pc::Cell cell = screen.cell(c.column + i, c.banner_row);
      EXPECT_EQ(cell.character, name[i]) << i;
      EXPECT_EQ(cell.attribute, 0x80 | background | name_colours[i]) << i;
    }
    // The message is 0x02 in every case, so unlike the name it does not take over the background
    // found under the cursor.
    for (int i = 0; i < 48; ++i)
      EXPECT_EQ(screen.cell(c.column + 10 + i, c.banner_row),
                (pc::Cell{static_cast<std::uint8_t>(message[i]), 0x02}))
          << i;
    // 10 + 48 = 58, the first cell past the banner, must still hold the fill.
    EXPECT_EQ(screen.cell(c.column + 58, c.banner_row), (pc::Cell{'x', c.under_cursor}));
    EXPECT_EQ(screen.cursor_column, 0);
    EXPECT_EQ(screen.cursor_row, c.banner_row + 1);
    EXPECT_EQ(rig.roach(0).row, 26);  // nothing of the cockroaches is drawn yet
  }
}

TEST(Banner, AGraphicsScreenIsFirstSwitchedToColourText) {
  Rig rig;
  rig.machine.screen.video_mode = 0x12;
  rig.machine.screen.fill({'x', 0x4F});
  rig.install();
  EXPECT_EQ(rig.machine.screen.video_mode, 3);
  EXPECT_EQ(rig.machine.screen.cell(1, 0), (pc::Cell{'S', 0x8A}));  // over black, after the mode set
  // A blank here, not the 'x' filled in above, shows that the mode set cleared the screen.
  EXPECT_EQ(rig.machine.screen.cell(0, 1), (pc::Cell{' ', 0x07}));
}

}  // namespace
