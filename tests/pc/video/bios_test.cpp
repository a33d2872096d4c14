// The video BIOS as a program asks it: the ROM signature, function 1Bh and its static functionality
// table, 0Fh, and the palette, DAC and font functions.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "pc/video/configuration.h"
#include "pc/video/video_bios.h"
#include "tests/pc/video/video_rig.h"

namespace {

using pc::video::Configuration;
using video_test::VideoRig;

// Checks an emulated PC's video BIOS calls against each display configuration. The parameterised
// test builds a rig per configuration, reads the ROM word and start mode, then follows the far
// pointer from the state call to a table in emulated memory and compares its mode bits with what
// setting each mode does. The plain tests drive the palette, DAC and font calls on rigs of their
// own and read the outcome back from the machine's state or as the colour of a pixel.
struct BiosCase {
  Configuration configuration;
  std::uint16_t rom_word;
  bool answers_1bh;
  std::uint8_t start_mode;
};

class VideoBios : public ::testing::TestWithParam<BiosCase> {};

TEST_P(VideoBios, RomSignatureAndFunctionalityTableTellWhatTheBiosSets) {
  const BiosCase& c = GetParam();
  VideoRig rig(c.configuration);
  EXPECT_EQ(rig.machine.read_memory_word({0xC000, 0x0000}), c.rom_word);
  EXPECT_EQ(pc::video::current_mode(rig.machine).mode, c.start_mode);

  std::array<std::uint8_t, 64> state;
  // A filler other than zero tells an untouched buffer from one written with zeros: where 1Bh is
  // not answered, state[0] must still be EEh.
  state.fill(0xEE);
  const std::uint8_t al = pc::video::functionality_state(rig.machine, state, 0x00);
  if (!c.answers_1bh) {
    EXPECT_EQ(al, 0x00);
    EXPECT_EQ(state[0], 0xEE);
    return;
  }
  // Must stop the test on failure, because the table address below is built from bytes that only
  // an answered call fills in.
  ASSERT_EQ(al, 0x1B);
  EXPECT_EQ(state[4], c.start_mode);
  // Both words are low byte first, offset before segment: bytes 34h 12h 00h C0h would give
  // C000:1234.
  const pc::FarAddress table{static_cast<std::uint16_t>(state[2] | state[3] << 8),
                             static_cast<std::uint16_t>(state[0] | state[1] << 8)};
  // Bit n of the table's first three bytes says whether mode n can be set: check each by setting it.
  for (int mode = 0; mode <= 0x13; ++mode) {
    // Mode 13h is 19, so it is looked up in byte 2 (19 / 8), bit 3 (19 % 8).
    const pc::FarAddress byte{table.segment, static_cast<std::uint16_t>(table.offset + mode / 8)};
    const bool listed = (rig.machine.read_memory(byte) >> (mode % 8)) & 1;
    // A second machine takes the mode sets, so the one whose table is being read stays as it
    // started and no mode inherits the state of the previous one.
    VideoRig probe(c.configuration);
    // Start from some other mode, or a refused set would look like a successful one. The starting
    // mode may itself be refused, so the mode really reached is read back and a probe already in
    // the tested mode does not count as a set.
    probe.machine.set_video_mode(mode == 3 ? 7 : 3);
    const std::uint8_t before = probe.machine.screen.video_mode;
    probe.machine.set_video_mode(static_cast<std::uint8_t>(mode));
    EXPECT_EQ(probe.machine.screen.video_mode == mode && before != mode, listed) << "mode " << mode;
  }
}

// Three groups: the VGAs have a ROM signature and answer 1Bh, the EGAs have the signature only,
// and the CGA and Hercules have neither, so C000h reads FFFFh.
INSTANTIATE_TEST_SUITE_P(Configurations, VideoBios,
                         ::testing::Values(BiosCase{Configuration::vga, 0xAA55, true, 3},
                                           BiosCase{Configuration::vga_mono, 0xAA55, true, 7},
                                           BiosCase{Configuration::vga_no_mode_11h, 0xAA55, true, 3},
                                           BiosCase{Configuration::vga_no_modes_10h_11h, 0xAA55, true, 3},
                                           BiosCase{Configuration::ega, 0xAA55, false, 3},
                                           BiosCase{Configuration::ega_mono_hercules, 0xAA55, false, 7},
                                           BiosCase{Configuration::ega_mono, 0xAA55, false, 7},
                                           BiosCase{Configuration::cga, 0xFFFF, false, 3},
                                           BiosCase{Configuration::hercules, 0xFFFF, false, 7}),
                         [](const auto& param_info) {
                           // GoogleTest allows only letters, digits and underscores in these
                           // names, so the dashes must go.
                           std::string name(pc::video::row(param_info.param.configuration).name);
                           for (char& ch : name)
                             if (ch == '-') ch = '_';
                           return name;
                         });

TEST(VideoBios, CurrentModeGivesColumns) {
  struct Case {
    std::uint8_t mode;
    std::uint8_t columns;
  };
  // Graphics modes count columns in 8-pixel characters: 13h is 320 pixels wide and gives 40, 12h
  // is 640 wide and gives 80.
  for (const Case& c : {Case{0x01, 40}, Case{0x03, 80}, Case{0x07, 80}, Case{0x06, 80}, Case{0x0D, 40},
                        Case{0x12, 80}, Case{0x13, 40}}) {
    VideoRig rig;
    rig.machine.set_video_mode(c.mode);
    EXPECT_EQ(pc::video::current_mode(rig.machine), (pc::video::CurrentMode{c.mode, c.columns, 0}));
  }
}

// In mode 12h a pixel value goes through its palette register to the DAC register that names.
TEST(VideoBios, PaletteRegistersIndexTheDacOnAVgaAndDriveTheMonitorOnAnEga) {
  VideoRig vga;
  vga.machine.set_video_mode(0x12);
  // The mode set left all four planes enabled, so this one write sets bit 7, the leftmost pixel,
  // in each of them: 1111b.
  vga.machine.write_memory({0xA000, 0}, 0x80);             // pixel (0, 0) = 15
  pc::video::set_palette_register(vga.machine, 15, 0x42);  // 6 bits: 02h
  pc::video::set_dac_register(vga.machine, 0x02, {0x3F, 0x20, 0x41});
  EXPECT_EQ(vga.machine.video.palette.values[15], 0x02);
  EXPECT_EQ(vga.machine.video.dac.colour(2), (pc::video::DacColour{0x3F, 0x20, 0x01}));
  // Six-bit components widen to eight by repeating their top bits at the bottom: 20h becomes 80h +
  // 02h = 82h, 01h becomes 04h and 3Fh becomes FFh.
  EXPECT_EQ(vga.machine.video.pixel_colour(0, 0), (pc::Rgb{0xFF, 0x82, 0x04}));

  VideoRig ega(Configuration::ega);
  ega.machine.set_video_mode(0x10);
  ega.machine.write_memory({0xA000, 0}, 0x80);
  // rgbRGB: secondary red and green, primary blue and red.
  pc::video::set_palette_register(ega.machine, 15, 0b110101);
  // A primary bit adds AAh and a secondary one 55h: red has both (FFh), green only the secondary
  // (55h), blue only the primary (AAh).
  EXPECT_EQ(ega.machine.video.pixel_colour(0, 0), (pc::Rgb{0xFF, 0x55, 0xAA}));
  // The default palette's brown, 14h: primary red, secondary green.
  ega.machine.set_video_mode(0x10);
  // Map mask 06h lets the write reach planes 1 and 2 only, which makes the pixel's value 6. Byte 1
  // of the line holds pixels 8 to 15, hence the check at x = 8.
  ega.machine.out(pc::Port::sequencer_index, 2);
  ega.machine.out(pc::Port::sequencer_data, 0x06);
  ega.machine.write_memory({0xA000, 1}, 0x80);
  EXPECT_EQ(ega.machine.video.pixel_colour(8, 0), (pc::Rgb{0xAA, 0x55, 0x00}));
}

TEST(VideoBios, UserPatternsNeedAnEgaOrVga) {
  const std::array<std::uint8_t, 16> pattern = {0xFF, 0x81, 0x81, 0xFF};
  VideoRig vga;
  pc::video::load_user_patterns(vga.machine, 0x41, 1, 16, pattern);
  EXPECT_TRUE(vga.machine.font.user_loaded[0x41]);
  EXPECT_EQ(vga.machine.font.glyph(0x41)[1], 0x81);
  VideoRig cga(Configuration::cga);
  pc::video::load_user_patterns(cga.machine, 0x41, 1, 16, pattern);
  EXPECT_FALSE(cga.machine.font.user_loaded[0x41]);
}

}  // namespace
