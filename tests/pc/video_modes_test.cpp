// The BIOS's mode table against the IBM mode list of interrupt 10h function 00h and the VGA's own
// numbers: sizes, colours, windows and character cells, and which adapter sets which mode.
#include "pc/video_modes.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "pc/video/configuration.h"

namespace {

using pc::ModeKind;

// Modes as the BIOS documentation lists them on a VGA.
struct DocumentedMode {
  std::uint8_t number;
  ModeKind kind;
  int width;
  int height;
  int colours;  // 0: monochrome
  std::uint16_t segment;
  int columns;
  int rows;
  int character_height;
};

constexpr DocumentedMode documented[] = {
    {0x03, ModeKind::colour_text, 720, 400, 16, 0xB800, 80, 25, 16},
    {0x07, ModeKind::monochrome_text, 720, 400, 0, 0xB000, 80, 25, 16},
    {0x04, ModeKind::cga_graphics, 320, 200, 4, 0xB800, 40, 25, 8},
    {0x06, ModeKind::cga_graphics, 640, 200, 2, 0xB800, 80, 25, 8},
    {0x0D, ModeKind::planar, 320, 200, 16, 0xA000, 40, 25, 8},
    {0x10, ModeKind::planar, 640, 350, 16, 0xA000, 80, 25, 14},
    {0x11, ModeKind::planar, 640, 480, 2, 0xA000, 80, 30, 16},
    {0x12, ModeKind::planar, 640, 480, 16, 0xA000, 80, 30, 16},
    {0x13, ModeKind::chained_256, 320, 200, 256, 0xA000, 40, 25, 8},
};

TEST(VideoModes, MatchTheBiosModeList) {
  for (const DocumentedMode& d : documented) {
    const auto mode = pc::video_mode(d.number);
    ASSERT_TRUE(mode) << int{d.number};
    EXPECT_EQ(mode->kind, d.kind) << int{d.number};
    EXPECT_EQ(mode->width, d.width) << int{d.number};
    EXPECT_EQ(mode->height, d.height) << int{d.number};
    EXPECT_EQ(mode->colours, d.colours) << int{d.number};
    EXPECT_EQ(pc::memory_window(d.number), d.segment) << int{d.number};
    EXPECT_EQ(pc::columns(d.number), d.columns) << int{d.number};
    EXPECT_EQ(mode->rows(), d.rows) << int{d.number};
    EXPECT_EQ(pc::character_height(d.number), d.character_height) << int{d.number};
  }
}

// Modes 08h-0Ch were the PCjr's and are no VGA's; nothing is above 13h on the adapters modelled.
TEST(VideoModes, NumbersWithoutAModeAnswerNo) {
  for (int number = 0; number < 256; ++number) {
    const bool listed = number <= 7 || (number >= 0x0D && number <= 0x13);
    const auto n = static_cast<std::uint8_t>(number);
    EXPECT_EQ(pc::video_mode(n).has_value(), listed) << number;
    if (listed) continue;
    EXPECT_FALSE(pc::mode_kind(n)) << number;
    EXPECT_FALSE(pc::is_text_mode(n)) << number;
    EXPECT_EQ(pc::columns(n), 0) << number;
    EXPECT_EQ(pc::character_height(n), 0) << number;
    EXPECT_EQ(pc::memory_window(n), 0) << number;
  }
}

TEST(VideoModes, TextModesAreZeroToThreeAndSeven) {
  for (const pc::VideoMode& mode : pc::video_modes) {
    const bool text = mode.number <= 3 || mode.number == 7;
    EXPECT_EQ(pc::is_text_mode(mode.number), text) << int{mode.number};
    EXPECT_EQ(mode.is_text(), text) << int{mode.number};
  }
}

// Every mode's screen is whole character cells: the VGA's 9 dots wide in text, 8 in graphics; 25 rows,
// or 30 in the 480-line modes; 40 or 80 columns.
TEST(VideoModes, ScreensAreWholeCharacterCells) {
  for (const pc::VideoMode& mode : pc::video_modes) {
    EXPECT_EQ(mode.character_width(), mode.is_text() ? 9 : 8) << int{mode.number};
    EXPECT_EQ(mode.columns * mode.character_width(), mode.width) << int{mode.number};
    EXPECT_EQ(mode.rows() * mode.character_height, mode.height) << int{mode.number};
    EXPECT_EQ(mode.rows(), mode.height == 480 ? 30 : 25) << int{mode.number};
    EXPECT_TRUE(mode.columns == 40 || mode.columns == 80) << int{mode.number};
  }
}

// Text at B800h but the monochrome adapter's at B000h; the CGA's graphics at B800h; the EGA's and
// VGA's at A000h. A mode's memory fits the window: 4000 bytes of text, the CGA's two 8 KiB banks, a
// 64 KiB plane.
TEST(VideoModes, MemoryFitsTheWindowOfItsAdapter) {
  for (const pc::VideoMode& mode : pc::video_modes) {
    switch (mode.kind) {
      case ModeKind::colour_text:
        EXPECT_EQ(mode.segment, 0xB800) << int{mode.number};
        EXPECT_LE(mode.line_bytes() * mode.rows(), 4000) << int{mode.number};
        break;
      case ModeKind::monochrome_text:
        EXPECT_EQ(mode.segment, 0xB000) << int{mode.number};
        EXPECT_EQ(mode.line_bytes() * mode.rows(), 4000) << int{mode.number};
        break;
      case ModeKind::cga_graphics:
        EXPECT_EQ(mode.segment, 0xB800) << int{mode.number};
        EXPECT_EQ(mode.line_bytes(), 80) << int{mode.number};
        EXPECT_LE(mode.line_bytes() * mode.height / 2, 0x2000) << int{mode.number};
        break;
      case ModeKind::planar:
      case ModeKind::chained_256:
        EXPECT_EQ(mode.segment, 0xA000) << int{mode.number};
        EXPECT_LE(mode.line_bytes() * mode.height, 0x10000) << int{mode.number};
        break;
    }
    EXPECT_EQ(mode.window_address(), std::uint32_t{mode.segment} * 16) << int{mode.number};
  }
  EXPECT_EQ(pc::video_mode(0x13)->line_bytes(), 320);
  EXPECT_EQ(pc::video_mode(0x0D)->line_bytes(), 40);
}

// The CGA's black-and-white modes 0, 2 and 5 (colour burst off) show grey; modes 7 and 0Fh are the
// monochrome monitor's, which shows no colours at all.
TEST(VideoModes, GreyAndMonochromeModes) {
  for (const pc::VideoMode& mode : pc::video_modes) {
    const int n = mode.number;
    EXPECT_EQ(mode.grey, n == 0 || n == 2 || n == 5) << n;
    EXPECT_EQ(mode.is_monochrome(), n == 7 || n == 0x0F) << n;
  }
}

// The CGA's BIOS sets modes 0-6, the EGA's adds 7 and 0Dh-10h, the VGA's 11h-13h.
TEST(VideoModes, EachAdapterSetsTheModesItsBiosLists) {
  using pc::video::ModeSet;
  const auto sets = [](ModeSet set, int number) { return ((set >> number) & 1) != 0; };
  for (int n = 0; n < 32; ++n) {
    EXPECT_EQ(sets(pc::video::cga_modes, n), n <= 6) << n;
    EXPECT_EQ(sets(pc::video::ega_modes, n), n <= 7 || (n >= 0x0D && n <= 0x10)) << n;
    EXPECT_EQ(sets(pc::video::vga_modes, n), n <= 7 || (n >= 0x0D && n <= 0x13)) << n;
  }
}

}  // namespace
