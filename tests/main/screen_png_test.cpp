// The headless host's screen file as a PNG where its name ends in .png: the monitor's picture at the
// moment the run ended, read back by netpbm's pngtopnm; any other name keeps the text.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "host/monitor/monitor.h"
#include "main/launch.h"
#include "pc/cursor_shape.h"
#include "tests/host/audio/environment.h"
#include "tests/support/netpbm.h"
#include "tests/support/temp_dir.h"

namespace {

// Runs a program that writes a blinking and a steady letter and waits until its blinking characters are
// off; the screen file goes to `name`. Returns the picture the monitor showed when it ended.
host::MonitorPicture run_with_screen_file(const std::filesystem::path& path) {
  audio_test::ScopedEnvironment env;
  env.set("PRANKS_HOST", "headless");
  env.set("PRANKS_KEYS", nullptr);
  env.set("PRANKS_WAV", nullptr);
  env.set("PRANKS_ADAPTER", nullptr);
  env.set("PRANKS_SCREEN_OUT", path.c_str());
  host::MonitorPicture shown;
  const int code = launch::launch(
      "test",
      [&](pc::Machine& machine) {
        machine.screen.set_cell(0, 0, {'A', 0x9F});  // blinking white on blue
        machine.screen.set_cell(1, 0, {'B', 0x1F});
        machine.screen.cursor_shape = pc::hidden_cursor_shape;
        // Frame 20 of 14.268 ms: the characters' second 16 frames, when they are off.
        machine.clock().wait_until(pc::Nanos{20 * 14'268'000});
        shown = host::draw_monitor(machine, host::blink_phase(machine.now()));
        return 0;
      },
      host::HostKind::headless);
  EXPECT_EQ(code, 0);
  return shown;
}

std::string file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ScreenPng, ANameEndingInPngInAnyCaseGetsTheMonitorsPictureAsTheRunEnded) {
  if (!testing_support::have_pngtopnm()) GTEST_SKIP() << "no pngtopnm (netpbm)";
  for (const char* name : {"screen.png", "screen.PNG", "screen.Png"}) {
    SCOPED_TRACE(name);
    testing_support::TempDir dir;
    const auto path = dir.path() / name;
    const host::MonitorPicture shown = run_with_screen_file(path);
    const auto image = testing_support::decoded_by_pngtopnm(path);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 720);
    EXPECT_EQ(image->height, 400);
    EXPECT_EQ(image->rgb, shown.rgb);
    // The blinking A is off: its cell all blue; the steady B shows white dots.
    int white_in_a = 0;
    int white_in_b = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 18; ++x) {
        const std::size_t at = (static_cast<std::size_t>(y) * 720 + x) * 3;
        const bool white = image->rgb[at] == 0xFF && image->rgb[at + 1] == 0xFF && image->rgb[at + 2] == 0xFF;
        (x < 9 ? white_in_a : white_in_b) += white;
      }
    EXPECT_EQ(white_in_a, 0);
    EXPECT_GT(white_in_b, 10);
  }
}

TEST(ScreenPng, OtherNamesKeepTheTextAndAttributes) {
  for (const char* name : {"screen.txt", "screen.png.txt", "screenpng", "png"}) {
    testing_support::TempDir dir;
    const auto path = dir.path() / name;
    run_with_screen_file(path);
    const std::string text = file_bytes(path);
    EXPECT_TRUE(text.starts_with("AB ")) << name;
    EXPECT_NE(text.find("9F1F07"), std::string::npos) << name;
  }
}

}  // namespace
