/*
 * Checks the picture file that shipped_picture() returns in three ways: its header, palette and
 * executable header, the byte layout of its packed data, and the pixels it unpacks to. The layout
 * test walks the packed bytes by itself instead of calling the unpacker, and the last test
 * compares the unpacked pixels with a fresh drawing.
 */
#include "picshow/shipped/shipped_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "picshow/format/picture_file.h"
#include "picshow/format/picture_pixels.h"
#include "picshow/format/picture_writer.h"
#include "picshow/shipped/broken_screen.h"

namespace picshow {
namespace {

TEST(ShippedPicture, IsA640By480SixteenColourPictureInFourPackedPlanes) {
  const auto file = shipped_picture();
  std::string error;
  const auto picture = read_picture_file(file, error);
  ASSERT_TRUE(picture) << error;
  EXPECT_EQ(picture->header.width, 640);
  EXPECT_EQ(picture->header.height, 480);
  EXPECT_EQ(picture->header.planes, 4);
  EXPECT_EQ(picture->header.line_bytes, 80);
  EXPECT_EQ(picture->header.packing, 2);
  const auto standard = standard_palette();
  EXPECT_TRUE(std::equal(picture->palette.begin(), picture->palette.end(), standard.begin()));
  const auto executable = executable_header(file.size());
  EXPECT_TRUE(std::equal(executable.begin(), executable.end(), file.begin()));
}

TEST(ShippedPicture, PacksEveryPlaneLineWithoutEmptyRunsOrRunsAcrossItsEnd) {
  std::string error;
  const auto picture = read_picture_file(shipped_picture(), error);
  ASSERT_TRUE(picture) << error;
  const auto data = picture->data;
  std::size_t at = 0;
  // 480 rows of four plane lines make 1920 lines of 80 bytes, 153,600 bytes once unpacked.
  for (int line = 0; line < 480 * 4; ++line) {
    int produced = 0;
    while (produced < 80) {
      ASSERT_LT(at, data.size()) << "line " << line;
      const std::uint8_t byte = data[at++];
      // A byte below C0h stands for itself. From C0h up its low six bits are a count and the next
      // byte is the value, so C5 07 is five bytes of 07.
      if (byte < 0xC0) {
        ++produced;
        continue;
      }
      const int count = byte & 0x3F;
      ASSERT_NE(count, 0) << "line " << line;
      // A run must end within its own line: with 78 bytes produced, a count of 3 fails here.
      ASSERT_LE(produced + count, 80) << "line " << line;
      ASSERT_LT(at, data.size());
      ++at;
      produced += count;
    }
  }
  EXPECT_EQ(at, data.size()) << "bytes after the last line";
}

TEST(ShippedPicture, HoldsTheDrawingAndTheDrawingIsTheSameEveryTime) {
  const Picture drawn = draw_broken_screen();
  EXPECT_EQ(draw_broken_screen().pixels, drawn.pixels);
  std::string error;
  const auto picture = read_picture_file(shipped_picture(), error);
  ASSERT_TRUE(picture) << error;
  const auto pixels = unpack_picture(*picture, error);
  ASSERT_TRUE(pixels) << error;
  EXPECT_TRUE(pixels->complete());
  EXPECT_EQ(pixels->pixels, drawn.pixels);
  // A screen, not a test card: most of the 16 colours are there.
  EXPECT_GE(std::set<std::uint8_t>(drawn.pixels.begin(), drawn.pixels.end()).size(), 12u);
}

}  // namespace
}  // namespace picshow
