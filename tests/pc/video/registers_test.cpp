// The register blocks through their ports: the sequencer, the DAC, the Hercules card and the monochrome
// status port.
#include <gtest/gtest.h>

#include <cstdint>

#include "pc/video/configuration.h"
#include "tests/pc/video/video_rig.h"

namespace {

using pc::Port;
using pc::video::Configuration;
using video_test::VideoRig;

// Drives the display cards' registers through their I/O ports and checks the effect in the
// emulated hardware: a value read back, the colour of a pixel, or which memory takes a write.
// Index and data ports work as pairs, so a register has to be selected before its data is moved,
// and the order of the port calls matters. Where a card is absent, its ports and memory must leave
// no trace and reads give FFh. The status port tests also depend on the rig's virtual clock,
// because the answer changes with the time of the read.
TEST(Sequencer, MapMaskHoldsFourPlaneBitsAndReadsBack) {
  VideoRig rig;
  rig.machine.out(Port::sequencer_index, 2);
  // Only the low four bits are kept: F5h becomes 05h, planes 0 and 2.
  rig.machine.out(Port::sequencer_data, 0xF5);
  EXPECT_EQ(rig.machine.in(Port::sequencer_data), 0x05);
  EXPECT_EQ(rig.machine.video.sequencer.map_mask(), 0x05);
  // Another index does not touch it; a mode set enables every plane again.
  rig.machine.out(Port::sequencer_index, 1);
  rig.machine.out(Port::sequencer_data, 0x01);
  EXPECT_EQ(rig.machine.video.sequencer.map_mask(), 0x05);
  rig.machine.set_video_mode(0x12);
  EXPECT_EQ(rig.machine.video.sequencer.map_mask(), 0x0F);
}

TEST(Dac, TakesSixBitsAComponentAndMovesOnAfterBlue) {
  VideoRig rig;
  // Starting at FEh makes the second colour land in the last register, so the index has to wrap.
  rig.machine.out(Port::dac_write_index, 0xFE);
  // Two red, green, blue triples. The top two bits of each byte are dropped: 40h becomes 00h, 82h
  // becomes 02h and C3h becomes 03h.
  for (const int value : {0xFF, 0x40, 0x3F, 0x01, 0x82, 0xC3})
    rig.machine.out(Port::dac_data, static_cast<std::uint8_t>(value));
  EXPECT_EQ(rig.machine.video.dac.colour(0xFE), (pc::video::DacColour{0x3F, 0x00, 0x3F}));
  EXPECT_EQ(rig.machine.video.dac.colour(0xFF), (pc::video::DacColour{0x01, 0x02, 0x03}));
  EXPECT_EQ(rig.machine.in(Port::dac_write_index), 0x00);  // wrapped past 255
  rig.machine.out(Port::dac_read_index, 0xFF);
  // Reading this port gives the DAC's state, 03h once a read index has been written, and not the
  // index FFh.
  EXPECT_EQ(rig.machine.in(Port::dac_read_index), 0x03);  // reading
  EXPECT_EQ(rig.machine.in(Port::dac_data), 0x01);
  EXPECT_EQ(rig.machine.in(Port::dac_data), 0x02);
  EXPECT_EQ(rig.machine.in(Port::dac_data), 0x03);
}

TEST(Dac, PixelMaskSelectsTheRegisterAPixelShows) {
  VideoRig rig;
  rig.machine.set_video_mode(0x13);
  rig.machine.out(Port::dac_write_index, 0x05);
  for (const int value : {0x3F, 0x00, 0x00})
    rig.machine.out(Port::dac_data, static_cast<std::uint8_t>(value));
  rig.machine.write_memory({0xA000, 0}, 0x85);
  // The mask is ANDed with the pixel value: 85h & 0Fh = 05h, the red register set above. With FFh
  // the pixel shows register 85h, which is black here.
  rig.machine.out(Port::dac_pixel_mask, 0x0F);
  EXPECT_EQ(rig.machine.video.pixel_colour(0, 0), (pc::Rgb{0xFF, 0x00, 0x00}));
  rig.machine.out(Port::dac_pixel_mask, 0xFF);
  EXPECT_EQ(rig.machine.video.pixel_colour(0, 0), (pc::Rgb{0x00, 0x00, 0x00}));
}

TEST(Dac, IsNotOnAnEga) {
  VideoRig rig(Configuration::ega);
  rig.machine.out(Port::dac_write_index, 1);
  // Three bytes make a whole colour, so a DAC that was present would have stored it and moved on.
  for (int i = 0; i < 3; ++i) rig.machine.out(Port::dac_data, 0x3F);
  EXPECT_EQ(rig.machine.in(Port::dac_data), 0xFF);
  rig.machine.set_video_mode(0x10);
  rig.machine.write_memory({0xA000, 0}, 0x80);  // pixel value 15: palette register 15 = 3Fh
  // Value 3Fh turns on all six colour lines, primary and secondary, which gives white without a
  // DAC. Pixel 1 has its bit clear in every plane and shows black.
  EXPECT_EQ(rig.machine.video.pixel_colour(0, 0), (pc::Rgb{0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(rig.machine.video.pixel_colour(1, 0), (pc::Rgb{0x00, 0x00, 0x00}));
}

TEST(Hercules, GraphicsShowsOnlyWhenTheConfigurationAllowsIt) {
  struct Case {
    std::uint8_t configuration;
    std::uint8_t mode_control;
    bool graphics;
  };
  // Graphics needs bit 0 of the configuration and bit 1 of mode control together. 0Ah and 8Ah have
  // that bit 1 but 28h does not, and configuration 02h lacks bit 0.
  for (const Case& c : {Case{0x00, 0x0A, false}, Case{0x01, 0x0A, true}, Case{0x01, 0x28, false},
                        Case{0x03, 0x8A, true}, Case{0x02, 0x0A, false}}) {
    VideoRig rig(Configuration::hercules);
    rig.machine.out(Port::hercules_configuration, c.configuration);
    rig.machine.out(Port::hercules_mode_control, c.mode_control);
    EXPECT_EQ(rig.machine.video.graphics_display().has_value(), c.graphics)
        << int{c.configuration} << " " << int{c.mode_control};
  }
}

TEST(Hercules, SecondPageAnswersOnlyWhenAllowed) {
  VideoRig rig(Configuration::hercules);
  rig.machine.out(Port::hercules_configuration, 0x01);
  rig.machine.write_memory({0xB800, 0}, 0x12);
  // B800:0000 lies 8000h bytes above B000:0000, so it is the first byte of the second 32 KiB. It
  // takes writes only with configuration bit 1 set.
  EXPECT_EQ(rig.machine.video.hercules.memory[0x8000], 0);
  rig.machine.out(Port::hercules_configuration, 0x03);
  rig.machine.write_memory({0xB800, 0}, 0x12);
  EXPECT_EQ(rig.machine.video.hercules.memory[0x8000], 0x12);
}

TEST(Hercules, CrtcTakesEighteenRegistersAndReadsBackOnlyTheLastSix) {
  VideoRig rig(Configuration::hercules);
  // Goes two past the last register on purpose. An index cut to four bits would send 12h to
  // register 2 and leave 52h there, which the loop below would notice.
  for (std::uint8_t i = 0; i < 20; ++i) {
    rig.machine.out(Port::monochrome_crtc_index, i);
    rig.machine.out(Port::monochrome_crtc_data, static_cast<std::uint8_t>(0x40 + i));
  }
  for (std::uint8_t i = 0; i < 18; ++i) {
    EXPECT_EQ(rig.machine.video.hercules.crtc(static_cast<pc::video::CrtcRegister>(i)), 0x40 + i);
    rig.machine.out(Port::monochrome_crtc_index, i);
    EXPECT_EQ(rig.machine.in(Port::monochrome_crtc_data), i >= 12 ? 0x40 + i : 0x00) << int{i};
  }
}

TEST(Hercules, PortsOfACardThatIsNotThereDoNothing) {
  VideoRig rig(Configuration::vga);
  rig.machine.out(Port::hercules_configuration, 0x01);
  rig.machine.out(Port::hercules_mode_control, 0x0A);
  // FFh is also what the open bus returns, so the read below cannot show that the write was lost;
  // the check of the card's memory does.
  rig.machine.write_memory({0xB000, 0x100}, 0xFF);
  EXPECT_FALSE(rig.machine.video.graphics_display());
  EXPECT_EQ(rig.machine.read_memory({0xB000, 0x100}), 0xFF);  // open bus
  EXPECT_EQ(rig.machine.video.hercules.memory[0x100], 0);
}

// Bit 7 of 3BAh over two frames of the card's 50 Hz, sampled every 100 us: low only in the last
// millisecond of each frame. Each read moves the clock on by a bus cycle.
TEST(MonochromeStatus, Bit7FollowsTheHerculesVerticalSync) {
  VideoRig rig(Configuration::hercules);
  int low = 0, high = 0;
  for (int sample = 0; sample < 400; ++sample) {
    // Waits for an absolute time, so the bus cycles spent on earlier reads do not add up and shift
    // the samples.
    rig.clock.wait_until(pc::Nanos(sample * 100'000));
    const pc::Nanos at = rig.clock.now();
    const bool set = (rig.machine.in(Port::monochrome_status)&0x80) != 0;
    // The bit reflects the end of the read, so the read time is added to the clock value taken
    // before it.
    const pc::Nanos into_frame = (at + pc::status_read_time) % std::chrono::milliseconds(20);
    EXPECT_EQ(set, into_frame < std::chrono::milliseconds(19)) << sample;
    (set ? high : low)++;
  }
  // 400 samples of 0.1 ms span 40 ms, two frames. The last millisecond of each holds 10 samples:
  // 20 low, 380 high.
  EXPECT_EQ(low, 20);
  EXPECT_EQ(high, 380);
}

TEST(MonochromeStatus, Bit7StaysLowOnAnEgaOrVgaAndTheBusFloatsWithoutAMonochromeAdapter) {
  struct Case {
    Configuration configuration;
    bool bit_7_ever_set;
  };
  for (const Case& c : {Case{Configuration::vga_mono, false}, Case{Configuration::ega_mono, false},
                        Case{Configuration::ega_mono_hercules, true}, Case{Configuration::cga, true}}) {
    VideoRig rig(c.configuration);
    bool seen = false;
    for (int i = 0; i < 30'000; ++i) seen |= (rig.machine.in(Port::monochrome_status)&0x80) != 0;
    EXPECT_EQ(seen, c.bit_7_ever_set) << static_cast<int>(c.configuration);
    // Makes sure the loop covered more than one 20 ms frame; otherwise a bit that does go high
    // could have been missed.
    EXPECT_GE(rig.clock.now(), std::chrono::milliseconds(30));  // the reads took their time
  }
}

}  // namespace
