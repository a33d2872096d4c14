// The display memories as the programs address them, and what a mode set does to them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "pc/video/configuration.h"
#include "pc/video/video_bios.h"
#include "pc/video_modes.h"
#include "tests/pc/video/video_rig.h"

namespace {

using pc::video::Configuration;
using video_test::VideoRig;

constexpr std::uint16_t a000 = 0xA000, b000 = 0xB000, b800 = 0xB800;

// Where a byte lands for the pixel (x, y) of each layout: the CGA's two banks, the Hercules card's
// four, the planes of 640 x 350 and 640 x 480 a row of 80 bytes each.
struct Layout {
  std::string name;
  Configuration configuration;
  std::uint8_t mode;  // 0: the Hercules card programmed through its ports
  int width, height;
  std::uint16_t segment;
  std::uint16_t (*address)(int x, int y);
};

void hercules_graphics(VideoRig& rig) {
  rig.machine.out(pc::Port::hercules_configuration, 0x01);
  rig.machine.out(pc::Port::hercules_mode_control, 0x0A);
}

class MemoryLayout : public ::testing::TestWithParam<Layout> {};

TEST_P(MemoryLayout, OneBytePerCornerLightsItsEightPixels) {
  const Layout& layout = GetParam();
  VideoRig rig(layout.configuration);
  if (layout.mode != 0)
    rig.machine.set_video_mode(layout.mode);
  else
    hercules_graphics(rig);
  const auto display = rig.machine.video.graphics_display();
  ASSERT_TRUE(display);
  EXPECT_EQ(*display, (pc::video::GraphicsDisplay{layout.width, layout.height}));
  // Three rows whose banks differ, at the left and the right edge.
  const std::vector<std::pair<int, int>> corners = {
      {0, 0}, {layout.width - 8, 1}, {8, 2}, {layout.width - 16, layout.height - 1}};
  std::vector<std::pair<int, int>> expected;
  for (const auto& [x, y] : corners) {
    rig.poke(layout.segment, layout.address(x, y), 0xFF);
    for (int i = 0; i < 8; ++i) expected.emplace_back(x + i, y);
  }
  std::sort(expected.begin(), expected.end(),
            [](auto a, auto b) { return std::pair(a.second, a.first) < std::pair(b.second, b.first); });
  EXPECT_EQ(rig.lit_pixels(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Adapters, MemoryLayout,
    ::testing::Values(Layout{"cga_mode_6", Configuration::cga, 0x06, 640, 200, b800,
                             [](int x, int y) {
                               return static_cast<std::uint16_t>((y >> 1) * 80 + (y & 1) * 0x2000 + x / 8);
                             }},
                      Layout{"vga_mode_6", Configuration::vga, 0x06, 640, 200, b800,
                             [](int x, int y) {
                               return static_cast<std::uint16_t>((y >> 1) * 80 + (y & 1) * 0x2000 + x / 8);
                             }},
                      Layout{"ega_mode_10h", Configuration::ega, 0x10, 640, 350, a000,
                             [](int x, int y) { return static_cast<std::uint16_t>(y * 80 + x / 8); }},
                      Layout{"vga_mode_12h", Configuration::vga, 0x12, 640, 480, a000,
                             [](int x, int y) { return static_cast<std::uint16_t>(y * 80 + x / 8); }},
                      Layout{"hercules", Configuration::hercules, 0, 720, 348, b000,
                             [](int x, int y) {
                               return static_cast<std::uint16_t>((y >> 2) * 90 + (y & 3) * 0x2000 + x / 8);
                             }},
                      Layout{"hercules_beside_ega", Configuration::ega_mono_hercules, 0, 720, 348, b000,
                             [](int x, int y) {
                               return static_cast<std::uint16_t>((y >> 2) * 90 + (y & 3) * 0x2000 + x / 8);
                             }}),
    [](const auto& param_info) { return param_info.param.name; });

TEST(PlanarMemory, WritesReachThePlanesOfTheMapMask) {
  VideoRig rig;
  rig.machine.set_video_mode(0x12);
  // Pixel value = the planes a byte reached; each mask in turn over its own byte of row 0.
  for (std::uint8_t mask = 0; mask < 16; ++mask) {
    rig.machine.out(pc::Port::sequencer_index, 2);
    rig.machine.out(pc::Port::sequencer_data, mask);
    rig.poke(a000, mask, 0x80);
  }
  for (std::uint8_t mask = 0; mask < 16; ++mask) EXPECT_EQ(rig.machine.video.pixel_value(mask * 8, 0), mask);
  // Planes not written keep what they had: plane 0 alone clears only bit 0 of pixel 15's value.
  rig.machine.out(pc::Port::sequencer_data, 0x01);
  rig.poke(a000, 15, 0x00);
  EXPECT_EQ(rig.machine.video.pixel_value(15 * 8, 0), 0x0E);
}

TEST(PlanarMemory, Mode13hIsOneBytePerPixelInRows) {
  VideoRig rig;
  rig.machine.set_video_mode(0x13);
  ASSERT_EQ(rig.machine.video.graphics_display(), (pc::video::GraphicsDisplay{320, 200}));
  for (int i = 0; i < 64000; i += 997)
    rig.poke(a000, static_cast<std::uint16_t>(i), static_cast<std::uint8_t>(i % 251 + 1));
  for (int i = 0; i < 64000; ++i) {
    const auto expected = static_cast<std::uint8_t>(i % 997 == 0 ? i % 251 + 1 : 0);
    ASSERT_EQ(rig.machine.video.pixel_value(i % 320, i / 320), expected) << i;
  }
  EXPECT_EQ(rig.machine.read_memory({a000, 997}), 997 % 251 + 1);
}

TEST(ModeSet, ClearsTheMemoryOfTheModeUnlessBit7AsksToKeepIt) {
  struct Case {
    Configuration configuration;
    std::uint8_t mode;
    std::uint16_t segment;
  };
  for (const Case& c : {Case{Configuration::vga, 0x12, a000}, Case{Configuration::ega, 0x10, a000},
                        Case{Configuration::vga, 0x13, a000}, Case{Configuration::cga, 0x06, b800}}) {
    VideoRig rig(c.configuration);
    rig.machine.set_video_mode(c.mode);
    for (std::uint16_t offset = 0; offset < 0x3E80; offset += 7) rig.poke(c.segment, offset, 0x5A);
    rig.machine.set_video_mode(static_cast<std::uint8_t>(c.mode | 0x80));
    EXPECT_FALSE(rig.lit_pixels().empty()) << int{c.mode};
    rig.machine.set_video_mode(c.mode);
    EXPECT_TRUE(rig.lit_pixels().empty()) << int{c.mode};
  }
}

// The mode byte and character height that the BIOS data area holds, which resident code reads to know
// whether the screen is the colour text one.
TEST(ModeSet, KeepsTheModeByteAndCharacterHeightWithTheMode) {
  struct Case {
    std::uint8_t mode;
    std::uint8_t char_height;
    bool graphics;
  };
  for (const Case& c : {Case{0x03, 16, false}, Case{0x07, 16, false}, Case{0x06, 8, true},
                        Case{0x10, 14, true}, Case{0x12, 16, true}, Case{0x13, 8, true}}) {
    VideoRig rig;
    rig.machine.screen.set_cell(5, 5, {'x', 0x1F});
    rig.machine.set_video_mode(c.mode);
    EXPECT_EQ(rig.machine.screen.video_mode, c.mode);
    EXPECT_EQ(rig.machine.screen.char_height, c.char_height) << int{c.mode};
    EXPECT_EQ(rig.machine.video.graphics_display().has_value(), c.graphics) << int{c.mode};
    EXPECT_NE(rig.machine.screen.cell(5, 5).character, 'x');
  }
}

// Whatever a mode's row says, the machine does: the picture's size, the BIOS data area's character
// height and columns, the cursor only in text, and the text screen answering at the mode's window.
TEST(ModeSet, EveryModeOfTheTableIsSetAsItsRowSays) {
  for (const pc::VideoMode& mode : pc::video_modes) {
    VideoRig rig(mode.introduced_by == pc::ModeAdapter::cga ? Configuration::cga : Configuration::vga);
    rig.machine.set_video_mode(mode.number);
    ASSERT_EQ(rig.machine.screen.video_mode, mode.number);
    const auto display = rig.machine.video.graphics_display();
    if (mode.is_text())
      EXPECT_FALSE(display) << int{mode.number};
    else
      EXPECT_EQ(display, (pc::video::GraphicsDisplay{mode.width, mode.height})) << int{mode.number};
    EXPECT_EQ(rig.machine.screen.char_height, mode.character_height) << int{mode.number};
    EXPECT_EQ(pc::video::current_mode(rig.machine).columns, mode.columns) << int{mode.number};
    EXPECT_EQ(rig.machine.screen.cursor_visible(), mode.is_text()) << int{mode.number};
    rig.poke(mode.segment, 2 * 81, 'Q');
    EXPECT_EQ(rig.machine.screen.cell(1, 1).character == 'Q', mode.is_text()) << int{mode.number};
  }
}

TEST(ModeSet, AModeTheBiosLacksChangesNothing) {
  struct Case {
    Configuration configuration;
    std::uint8_t mode;
  };
  for (const Case& c :
       {Case{Configuration::cga, 0x12}, Case{Configuration::cga, 0x07}, Case{Configuration::ega, 0x13},
        Case{Configuration::hercules, 0x03}, Case{Configuration::vga_no_mode_11h, 0x12}}) {
    VideoRig rig(c.configuration);
    const std::uint8_t before = rig.machine.screen.video_mode;
    rig.machine.screen.set_cell(0, 0, {'x', 0x1F});
    rig.machine.set_video_mode(c.mode);
    EXPECT_EQ(rig.machine.screen.video_mode, before);
    EXPECT_EQ(rig.machine.screen.cell(0, 0), (pc::Cell{'x', 0x1F}));
    EXPECT_FALSE(rig.machine.video.graphics_display());
  }
}

// The text screen answers at B800h in the colour text modes and at B000h in mode 7, so that a program
// writing there shows on the text screen the hosts draw.
TEST(TextWindow, IsTheTextScreenAtTheModesSegment) {
  VideoRig colour;
  colour.poke(b800, 2 * 81, 'A');
  EXPECT_EQ(colour.machine.screen.cell(1, 1).character, 'A');
  VideoRig mono(Configuration::hercules);
  mono.poke(b000, 2 * 81, 'B');
  EXPECT_EQ(mono.machine.screen.cell(1, 1).character, 'B');
  EXPECT_EQ(mono.machine.read_memory({b000, 2 * 81}), 'B');
  // Once the card shows graphics, B000h is its memory.
  hercules_graphics(mono);
  mono.poke(b000, 2 * 81, 'C');
  EXPECT_EQ(mono.machine.screen.cell(1, 1).character, 'B');
  EXPECT_EQ(mono.machine.video.hercules.memory[2 * 81], 'C');
}

}  // namespace
