// The PNG of a monitor picture, read back by netpbm's pngtopnm, holds the picture's pixels exactly.
#include "host/monitor/png_picture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "host/monitor/monitor.h"
#include "tests/host/monitor/monitor_rig.h"
#include "tests/support/netpbm.h"
#include "tests/support/temp_dir.h"

namespace {

// Sends a picture through the encoder, a file and pngtopnm. Failures use EXPECT and return an
// empty picture, since ASSERT works only in functions returning void; the caller's comparison then
// fails too.
host::MonitorPicture decoded_png(const host::MonitorPicture& picture) {
  std::string error;
  const auto bytes = host::png_bytes(picture, error);
  EXPECT_TRUE(bytes) << error;
  if (!bytes) return {};
  // Must outlive the decoding below, which reads the file from this directory.
  testing_support::TempDir dir;
  const auto path = dir.path() / "screen.png";
  // The temporary stream is closed at the end of the statement, so the bytes are written out
  // before the decoder opens the file.
  std::ofstream(path, std::ios::binary).write(bytes->data(), static_cast<std::streamsize>(bytes->size()));
  const auto image = testing_support::decoded_by_pngtopnm(path);
  EXPECT_TRUE(image);
  if (!image) return {};
  return {image->width, image->height, image->rgb};
}

TEST(PngPicture, PngtopnmReadsBackEveryPixel) {
  if (!testing_support::have_pngtopnm()) GTEST_SKIP() << "no pngtopnm (netpbm)";
  monitor_test::MonitorRig rig;
  monitor_test::load_test_font(rig.machine.font);
  // Both factors, 1 and 7, are odd, so codes and attributes run through all 256 values.
  for (int i = 0; i < pc::text_columns * pc::text_rows; ++i)
    rig.machine.screen.set_cell(i % 80, i / 80,
                                {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i * 7)});
  const host::MonitorPicture text = host::draw_monitor(rig.machine, {true, true});
  EXPECT_EQ(decoded_png(text), text);
  // Mode 13h with every DAC colour on the screen.
  rig.machine.set_video_mode(0x13);
  // 13 is odd, so 256 neighbouring pixels in a row take 256 different values.
  for (int i = 0; i < 320 * 200; ++i)
    rig.machine.write_memory({0xA000, static_cast<std::uint16_t>(i)},
                             static_cast<std::uint8_t>(i * 13 + i / 320));
  const host::MonitorPicture graphics = host::draw_monitor(rig.machine, {true, true});
  ASSERT_EQ(graphics.width, 320);
  EXPECT_EQ(decoded_png(graphics), graphics);
}

TEST(PngPicture, AnEmptyPictureIsRefused) {
  std::string error;
  EXPECT_FALSE(host::png_bytes({}, error));
  EXPECT_FALSE(error.empty());
  // A 2 x 2 picture needs 2 x 2 x 3 = 12 bytes, not 5.
  EXPECT_FALSE(host::png_bytes({2, 2, std::vector<std::uint8_t>(5)}, error));
}

}  // namespace
