// How the viewer programs a Hercules card: its ports, in order, with interrupts off while the registers
// are written and the memory filled, and the memory it fills.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "tests/picshow/dos/dos_harness.h"
#include "tests/picshow/dos/viewer_file.h"

namespace picshow::dos {
namespace {

// The writes of one register set: mode control with the video off, the CRTC registers 0-11 through
// index and data, mode control with the video on.
std::vector<PortWrite> register_set(std::uint8_t mode_control, const std::vector<std::uint8_t>& crtc) {
  std::vector<PortWrite> writes = {{0x3B8, mode_control, true}};
  for (std::size_t i = 0; i < crtc.size(); ++i) {
    writes.push_back({0x3B4, static_cast<std::uint8_t>(i), false});
    writes.push_back({0x3B5, crtc[i], false});
  }
  writes.push_back({0x3B8, static_cast<std::uint8_t>(mode_control + 8), false});
  return writes;
}

TEST(ViewerHercules, ProgramsTheCardForGraphicsAndBackForText) {
  Picture picture{.width = 720, .height = 348, .planes = 1, .palette = standard_palette(), .pixels = {}};
  picture.pixels.assign(720 * 348, 0);
  picture.pixels[0] = 1;  // one lit pixel: the rest of the first page must be the fill's zeros
  DosHarness harness(pc::video::Configuration::hercules);
  harness.machine.video.hercules.memory.fill(0x5A);
  harness.machine.keyboard.push({0x0D, 0x1C});
  const DosRun run = harness.run(viewer_file(picture), "");
  ASSERT_TRUE(run.ended) << run.fault;
  EXPECT_EQ(run.return_code, 0);

  std::vector<PortWrite> expected = {{0x3BF, 0x01, true}};
  const auto graphics =
      register_set(0x02, {0x35, 0x2D, 0x2E, 0x07, 0x5B, 0x02, 0x57, 0x57, 0x02, 0x03, 0x00, 0x00});
  expected.insert(expected.end(), graphics.begin(), graphics.end());
  expected.push_back({0x3BF, 0x00, true});
  const auto text =
      register_set(0x20, {0x61, 0x50, 0x52, 0x0F, 0x19, 0x06, 0x19, 0x19, 0x02, 0x0D, 0x0B, 0x0C});
  expected.insert(expected.end(), text.begin(), text.end());
  EXPECT_EQ(run.port_writes, expected);
  EXPECT_EQ(run.modes_set, std::vector<std::uint8_t>{0x07});

  ASSERT_TRUE(run.shown.has_value());
  const auto& memory = run.shown->hercules.memory;
  EXPECT_EQ(memory[0], 0x80);
  EXPECT_TRUE(std::all_of(memory.begin() + 1, memory.begin() + 0x8000, [](auto b) { return b == 0; }))
      << "the whole first page cleared";
  EXPECT_TRUE(std::all_of(memory.begin() + 0x8000, memory.end(), [](auto b) { return b == 0x5A; }))
      << "the second page left alone";

  // The text fill, before the BIOS sets mode 7: 8192 blanks in light grey from B000:0000h. The machine
  // keeps the first 4000 bytes, the text screen, apart; past it the fill shows in the card's memory.
  ASSERT_TRUE(run.before_last_mode_set.has_value());
  const auto& after = run.before_last_mode_set->hercules.memory;
  for (std::size_t i = 4000; i < 0x4000; i += 2) {
    ASSERT_EQ(after[i], 0x20) << i;
    ASSERT_EQ(after[i + 1], 0x07) << i;
  }
  EXPECT_TRUE(std::all_of(after.begin() + 0x4000, after.begin() + 0x8000, [](auto b) { return b == 0; }));
  EXPECT_EQ(harness.machine.screen.video_mode, 7);
}

}  // namespace
}  // namespace picshow::dos
