// Each mode's picture: its size, and pixels written where the adapter's documented memory layout puts
// them (CGA's two banks, the EGA's and VGA's planes behind the map mask, mode 13h's byte a pixel, the
// Hercules card's four banks), in the colours its palette gives.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/monitor/monitor.h"
#include "pc/video/video_bios.h"
#include "tests/host/monitor/monitor_rig.h"

namespace {

using monitor_test::MonitorRig;
using monitor_test::pixel;
using pc::Rgb;

constexpr Rgb black{0x00, 0x00, 0x00};
constexpr Rgb white{0xFF, 0xFF, 0xFF};
constexpr Rgb red{0xAA, 0x00, 0x00};
constexpr Rgb light_cyan{0x55, 0xFF, 0xFF};

struct Write {
  std::uint16_t segment;
  std::uint16_t offset;
  std::uint8_t value;
  std::uint8_t map_mask;  // the sequencer's, for the planar modes; 0 leaves it
};

struct Probe {
  int x;
  int y;
  Rgb colour;
};

struct ModeCase {
  const char* what;
  pc::video::Configuration configuration;
  std::uint8_t mode;  // 0: the Hercules card's graphics, set through its ports
  int width;
  int height;
  std::vector<Write> writes;
  std::vector<Probe> probes;
};

const ModeCase mode_cases[] = {
    // Mode 6: row r at (r >> 1) x 80 + (r AND 1) x 2000h, bit 7 the leftmost pixel.
    {"cga_mode_6",
     pc::video::Configuration::vga,
     0x06,
     640,
     200,
     {{0xB800, 0x2000, 0x10, 0}, {0xB800, 99 * 80 + 79, 0x01, 0}},
     {{3, 1, white}, {3, 0, black}, {2, 1, black}, {639, 198, white}, {639, 199, black}}},
    // Mode 10h: r x 80; plane 2 is the red bit of the pixel value, colour 4.
    {"ega_mode_10h",
     pc::video::Configuration::ega,
     0x10,
     640,
     350,
     {{0xA000, 349 * 80, 0x80, 0b0100}, {0xA000, 0, 0x01, 0b1011}},
     {{0, 349, red}, {1, 349, black}, {7, 0, light_cyan}, {0, 0, black}}},
    // Mode 12h: r x 80, all four planes: colour 15.
    {"vga_mode_12h",
     pc::video::Configuration::vga,
     0x12,
     640,
     480,
     {{0xA000, 479 * 80 + 79, 0x01, 0b1111}, {0xA000, 240 * 80 + 40, 0x80, 0b0100}},
     {{639, 479, white}, {638, 479, black}, {320, 240, red}, {321, 240, black}}},
    // Mode 13h: r x 320 + x, one byte a pixel into the DAC.
    {"vga_mode_13h",
     pc::video::Configuration::vga,
     0x13,
     320,
     200,
     {{0xA000, 199 * 320 + 319, 0x0F, 0}, {0xA000, 100 * 320 + 7, 0x04, 0}},
     {{319, 199, white}, {7, 100, red}, {8, 100, black}}},
    // Hercules: row r at (r >> 2) x 90 + (r AND 3) x 2000h.
    {"hercules",
     pc::video::Configuration::hercules,
     0,
     720,
     348,
     {{0xB000, 0x6000 + 86 * 90 + 89, 0x01, 0}, {0xB000, 0x2000, 0x80, 0}},
     {{719, 347, white}, {719, 346, black}, {0, 1, white}, {0, 0, black}}},
};

class GraphicsModes : public testing::TestWithParam<ModeCase>, public MonitorRig {};

TEST_P(GraphicsModes, PixelsShowWhereTheMemoryLayoutPutsThem) {
  const ModeCase& c = GetParam();
  machine.set_video_configuration(c.configuration);
  if (c.mode != 0) {
    machine.set_video_mode(c.mode);
  } else {
    machine.out(pc::Port::hercules_configuration, 0x01);  // graphics allowed
    machine.out(pc::Port::hercules_mode_control, 0x0A);   // graphics, video on
  }
  for (const Write& w : c.writes) {
    if (w.map_mask != 0) {
      machine.out(pc::Port::sequencer_index, 0x02);
      machine.out(pc::Port::sequencer_data, w.map_mask);
    }
    machine.write_memory({w.segment, w.offset}, w.value);
  }
  for (const host::BlinkPhase phase : {host::BlinkPhase{true, true}, host::BlinkPhase{false, false}}) {
    const host::MonitorPicture picture = host::draw_monitor(machine, phase);
    ASSERT_EQ(picture.width, c.width);
    ASSERT_EQ(picture.height, c.height);
    ASSERT_EQ(picture.rgb.size(), static_cast<std::size_t>(c.width * c.height * 3));
    for (const Probe& p : c.probes) EXPECT_EQ(pixel(picture, p.x, p.y), p.colour) << p.x << "," << p.y;
    EXPECT_DOUBLE_EQ(host::display_aspect(picture), 4.0 / 3.0);
  }
  EXPECT_FALSE(host::screen_blinks(machine));
}

INSTANTIATE_TEST_SUITE_P(Modes, GraphicsModes, testing::ValuesIn(mode_cases),
                         [](const auto& test_info) { return std::string(test_info.param.what); });

TEST(GraphicsModes13h, ADacChangeShowsAtTheNextFrame) {
  MonitorRig rig;
  rig.machine.set_video_mode(0x13);
  rig.machine.write_memory({0xA000, 0}, 0xC8);
  const host::MonitorPicture before = host::draw_monitor(rig.machine, {});
  pc::video::set_dac_register(rig.machine, 0xC8, {63, 32, 1});
  const host::MonitorPicture after = host::draw_monitor(rig.machine, {});
  EXPECT_NE(pixel(before, 0, 0), pixel(after, 0, 0));
  // 6 bits widened to 8 with the top bits repeated: 63 is FFh, 32 is 82h, 1 is 04h.
  EXPECT_EQ(pixel(after, 0, 0), (Rgb{0xFF, 0x82, 0x04}));
}

TEST(TextModeSizes, EachTextModeIsItsCellsOf9By16) {
  const struct {
    pc::video::Configuration configuration;
    std::uint8_t mode;
    int width;
    int height;
  } cases[] = {
      {pc::video::Configuration::vga, 0x03, 720, 400},
      {pc::video::Configuration::vga, 0x01, 360, 400},
      {pc::video::Configuration::vga_mono, 0x07, 720, 400},
      {pc::video::Configuration::hercules, 0x07, 720, 400},
  };
  for (const auto& c : cases) {
    MonitorRig rig;
    rig.machine.set_video_configuration(c.configuration);
    rig.machine.set_video_mode(c.mode);
    const host::MonitorPicture picture = host::draw_monitor(rig.machine, {});
    EXPECT_EQ(picture.width, c.width) << int{c.mode};
    EXPECT_EQ(picture.height, c.height) << int{c.mode};
    EXPECT_DOUBLE_EQ(host::display_aspect(picture), 4.0 / 3.0);
  }
}

}  // namespace
