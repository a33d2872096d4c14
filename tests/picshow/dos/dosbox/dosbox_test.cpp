// The viewer in a real PC emulator: DOSBox, with no window and no sound, runs a picture after a small
// resident helper of ours that writes the VGA's planes and DAC to a file at the viewer's key wait. What
// DOSBox shows must equal what the Linux viewer shows on the virtual VGA.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "picshow/dos_viewer/dos_viewer.h"
#include "picshow/format/picture_file.h"
#include "picshow/format/picture_writer.h"
#include "picshow/shipped/shipped_picture.h"
#include "tests/picshow/dos/linux_viewer.h"
#include "tests/picshow/dos/viewer_file.h"
#include "tests/support/temp_dir.h"

namespace picshow::dos {
namespace {

constexpr std::size_t dumped_plane_bytes = 38400;  // 480 rows of 80 bytes
constexpr std::size_t dac_bytes = 768;

bool dosbox_installed() {
  return std::system("command -v dosbox >/dev/null 2>&1") == 0;
}

void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs PICSHOW.EXE in DOSBox after the dump helper; returns the dump, empty when none was written.
std::vector<std::uint8_t> run_in_dosbox(const std::vector<std::uint8_t>& picture) {
  const testing_support::TempDir directory;
  const auto& dir = directory.path();
  write_file(dir / "PICSHOW.EXE", picture);
  std::filesystem::copy_file(VGA_DUMP_PROGRAM, dir / "VGADUMP.COM");
  // As fast as the host allows, and quiet; DOSBox keeps its own settings under HOME.
  std::ofstream(dir / "dosbox.conf") << "[cpu]\ncore=normal\ncycles=max\n[mixer]\nnosound=true\n"
                                        "[speaker]\npcspeaker=false\n";
  const std::string command =
      "cd '" + dir.string() + "' && HOME='" + dir.string() +
      "' SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 120 dosbox -conf dosbox.conf"
      " -c 'mount c .' -c 'c:' -c 'vgadump' -c 'picshow' -c 'exit' >dosbox.log 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << read_file(dir / "dosbox.log").size();
  return read_file(dir / "VGADUMP.BIN");
}

void expect_dosbox_shows_as_linux(const std::vector<std::uint8_t>& file) {
  const std::vector<std::uint8_t> dump = run_in_dosbox(file);
  ASSERT_EQ(dump.size(), 4 * dumped_plane_bytes + dac_bytes);
  const LinuxRun linux_run = run_linux_viewer(pc::video::Configuration::vga, "", file);
  ASSERT_EQ(linux_run.return_code, 0);
  ASSERT_TRUE(linux_run.shown.has_value());
  const auto& shown = *linux_run.shown;
  for (int k = 0; k < 4; ++k) {
    int wrong = 0;
    for (std::size_t i = 0; i < dumped_plane_bytes; ++i)
      wrong += dump[k * dumped_plane_bytes + i] != shown.planes.plane_byte(k, static_cast<std::uint16_t>(i));
    EXPECT_EQ(wrong, 0) << "bytes that differ in plane " << k;
  }
  // The DAC registers that the 16 pixel values reach through the palette registers.
  for (const std::uint8_t reg : shown.palette.values) {
    const auto& colour = shown.dac.colour(reg);
    const std::size_t at = 4 * dumped_plane_bytes + std::size_t{reg} * 3;
    EXPECT_EQ(dump[at], colour.red) << "DAC register " << int{reg};
    EXPECT_EQ(dump[at + 1], colour.green) << "DAC register " << int{reg};
    EXPECT_EQ(dump[at + 2], colour.blue) << "DAC register " << int{reg};
  }
}

std::vector<std::uint8_t> with_dos_viewer(std::vector<std::uint8_t> file) {
  const auto viewer = dos_viewer();
  std::copy_n(viewer.begin(), picture_header_offset, file.begin() + executable_header_bytes);
  std::copy(viewer.begin() + viewer_offset, viewer.end(),
            file.begin() + executable_header_bytes + viewer_offset);
  return file;
}

TEST(ViewerInDosbox, ShowsTheShippedPictureAsTheLinuxViewer) {
  if (!dosbox_installed()) GTEST_SKIP() << "dosbox is not installed";
  expect_dosbox_shows_as_linux(with_dos_viewer({shipped_picture().begin(), shipped_picture().end()}));
}

TEST(ViewerInDosbox, ShowsAOnePlanePictureAsTheLinuxViewer) {
  if (!dosbox_installed()) GTEST_SKIP() << "dosbox is not installed";
  Picture picture{.width = 600, .height = 400, .planes = 1, .palette = standard_palette(), .pixels = {}};
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) picture.pixels.push_back(((x / 3) ^ (y / 5)) % 3 == 0);
  expect_dosbox_shows_as_linux(viewer_file(picture));
}

}  // namespace
}  // namespace picshow::dos
