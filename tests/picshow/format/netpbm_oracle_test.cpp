// netpbm's PCX converters are an independent writer and reader of the same run-length lines.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "picshow/dos_viewer/dos_viewer.h"
#include "picshow/format/line_codec.h"
#include "picshow/format/picture_file.h"
#include "picshow/format/picture_writer.h"
#include "tests/support/temp_dir.h"

namespace picshow {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Rows follow each other without padding, three bytes a pixel. read_ppm gives back the empty
// default when the file does not begin with P6.
struct Rgb24 {
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  Bytes pixels;  // red, green, blue a pixel
};

// The shell returns 0 only when both commands are found.
bool netpbm_present() {
  return std::system("command -v pcxtoppm >/dev/null && command -v ppmtopcx >/dev/null") == 0;
}

// A file that cannot be opened reads as no bytes at all.
Bytes read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void write_bytes(const std::filesystem::path& path, const Bytes& bytes) {
  // The temporary stream closes at the end of the statement, so the file is complete on disk
  // before a converter is started on it.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void write_ppm(const std::filesystem::path& path, const Rgb24& image) {
  const std::string head =
      "P6\n" + std::to_string(image.width) + " " + std::to_string(image.height) + "\n255\n";
  Bytes bytes(head.begin(), head.end());
  bytes.insert(bytes.end(), image.pixels.begin(), image.pixels.end());
  write_bytes(path, bytes);
}

Rgb24 read_ppm(const std::filesystem::path& path) {
  const Bytes bytes = read_bytes(path);
  std::size_t at = 0;
  // Skips white space and comments, which run from # to the end of the line, then reads decimal
  // digits. At the end of the data it gives 0.
  auto number = [&] {
    while (at < bytes.size() && (std::isspace(bytes[at]) || bytes[at] == '#'))
      if (bytes[at++] == '#')
        while (at < bytes.size() && bytes[at] != '\n') ++at;
    unsigned value = 0;
    while (at < bytes.size() && std::isdigit(bytes[at])) value = value * 10 + (bytes[at++] - '0');
    return value;
  };
  Rgb24 image;
  if (bytes.size() < 2 || bytes[0] != 'P' || bytes[1] != '6') return image;
  at = 2;
  image.width = static_cast<std::uint16_t>(number());
  image.height = static_cast<std::uint16_t>(number());
  // The third number is the largest sample value; it is read only to get past it.
  number();
  // Exactly one white space byte stands between the header and the pixels. Skipping more would
  // swallow leading pixel bytes that happen to be 0Ah or 20h.
  ++at;
  // The minimum keeps the start inside the vector when the file ends within its header.
  image.pixels.assign(bytes.begin() + static_cast<std::ptrdiff_t>(std::min(at, bytes.size())), bytes.end());
  return image;
}

// Colours with runs longer than 63, single pixels and stripes, in at most `colours` of the palette.
Bytes test_indices(std::uint16_t width, std::uint16_t height, unsigned colours) {
  Bytes indices;
  for (unsigned y = 0; y < height; ++y)
    for (unsigned x = 0; x < width; ++x) {
      // The first 70 pixels of a row are equal, a run too long for one count. After them every
      // fifth pixel breaks the 13-pixel stripes: in row 4 with 16 colours, x = 75 gives 79 % 16 =
      // 15 and x = 76 gives (5 * 3 + 1) % 16 = 0.
      const unsigned value = x < 70 ? y : x % 5 == 0 ? x + y : (x / 13) * 3 + y / 4;
      indices.push_back(static_cast<std::uint8_t>(value % colours));
    }
  return indices;
}

// The palette must reach as far as the largest index, three bytes an entry, as no bound is checked
// here.
Rgb24 coloured(std::uint16_t width, std::uint16_t height, const Bytes& indices, const std::uint8_t* palette) {
  Rgb24 image{.width = width, .height = height, .pixels = {}};
  for (std::uint8_t index : indices)
    image.pixels.insert(image.pixels.end(), palette + index * 3, palette + index * 3 + 3);
  return image;
}

std::uint16_t word_at(const Bytes& bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

// A PCX file's lines unpacked by transfer_line, coloured by its own palette.
Rgb24 decode_pcx(const Bytes& pcx) {
  // The header holds the first and last column and row, both inside the picture, hence the + 1.
  const std::uint16_t width = static_cast<std::uint16_t>(word_at(pcx, 8) - word_at(pcx, 4) + 1);
  const std::uint16_t height = static_cast<std::uint16_t>(word_at(pcx, 10) - word_at(pcx, 6) + 1);
  const unsigned bits = pcx[3];
  const unsigned planes = pcx[65];
  const std::size_t bytes_per_line = word_at(pcx, 66);
  const bool byte_per_pixel = bits == 8 && planes == 1;
  // With a byte a pixel the 256 colours are the last 768 bytes of the file; otherwise the 16
  // colours in the header at offset 16 are used.
  const std::uint8_t* palette = byte_per_pixel ? pcx.data() + pcx.size() - 768 : pcx.data() + 16;
  std::span<const std::uint8_t> data = std::span(pcx).subspan(128);
  // The zeros matter, because each plane only ORs its own bit into the index.
  Bytes indices(std::size_t{width} * height, 0);
  Bytes line(bytes_per_line);
  for (std::size_t y = 0; y < height; ++y)
    for (unsigned plane = 0; plane < planes; ++plane) {
      // The count of bytes taken moves the data on to the next line, so an error in one line would
      // shift all that follow.
      data = data.subspan(transfer_line(data, true, bytes_per_line, line));
      // Stopping at the width leaves out any padding at the line's end. The leftmost pixel is the
      // highest bit: pixel 10 is bit 5 of byte 1, and in plane 2 it adds 4 to the index.
      for (std::size_t x = 0; x < width; ++x)
        indices[y * width + x] |=
            byte_per_pixel ? line[x] : static_cast<std::uint8_t>(((line[x / 8] >> (7 - x % 8)) & 1) << plane);
    }
  return coloured(width, height, indices, palette);
}

// A PCX header in front of data packed line by line as our files hold it.
Bytes pcx_around(const PictureFile& picture) {
  const PictureHeader& header = picture.header;
  const bool byte_per_pixel = header.planes == 8;
  Bytes pcx(128, 0);
  pcx[0] = 0x0A;  // PCX
  pcx[1] = 5;     // version 3.0 and later
  pcx[2] = 1;     // run-length packed
  pcx[3] = byte_per_pixel ? 8 : 1;
  // The last column is stored, not the width: 208 pixels give 207, CFh and 00h. The first column
  // and row stay 0 from the fill above.
  pcx[8] = static_cast<std::uint8_t>((header.width - 1) & 0xFF);
  pcx[9] = static_cast<std::uint8_t>((header.width - 1) >> 8);
  pcx[10] = static_cast<std::uint8_t>((header.height - 1) & 0xFF);
  pcx[11] = static_cast<std::uint8_t>((header.height - 1) >> 8);
  // 48 bytes are the 16 colours the header has room for.
  std::copy_n(picture.palette.begin(), 48, pcx.begin() + 16);
  pcx[65] = byte_per_pixel ? 1 : static_cast<std::uint8_t>(header.planes);
  // PCX counts the bytes of one plane's line here, not of a whole row.
  const std::size_t bytes_per_line = line_length(header);
  pcx[66] = static_cast<std::uint8_t>(bytes_per_line & 0xFF);
  pcx[67] = static_cast<std::uint8_t>(bytes_per_line >> 8);
  pcx[68] = 1;  // colour palette
  pcx.insert(pcx.end(), picture.data.begin(), picture.data.end());
  if (byte_per_pixel) {
    // 0Ch announces the 256-colour palette, which must be the very end of the file.
    pcx.push_back(0x0C);
    pcx.insert(pcx.end(), picture.palette.begin(), picture.palette.end());
  }
  return pcx;
}

struct OracleCase {
  std::string name;
  std::uint16_t width;
  std::uint16_t height;
  std::uint16_t planes;
};

class NetpbmOracle : public testing::TestWithParam<OracleCase> {
 protected:
  void SetUp() override {
    // Skipping in SetUp keeps the test body from running, so a machine without the converters
    // reports a skip and not a failure.
    if (!netpbm_present()) GTEST_SKIP() << "netpbm is not installed";
  }
  testing_support::TempDir directory;
};

// Widths whose lines are even, as PCX files have them; 16-colour pictures in the standard palette.
const OracleCase oracle_cases[] = {
    {"sixteen_colours", 208, 40, 4},
    {"two_colours", 96, 30, 1},
    {"256_colours", 200, 30, 8},
};

TEST_P(NetpbmOracle, PpmtopcxLinesUnpackToPcxtoppmsPixels) {
  const OracleCase& test = GetParam();
  // A grey ramp for 256 colours so that every byte value, C0h and above too, is a pixel.
  std::array<std::uint8_t, palette_bytes> palette = standard_palette();
  // Dividing by 3 gives the three bytes of entry n the same value n.
  if (test.planes == 8)
    for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<std::uint8_t>(i / 3);
  // The entries after black and white become zero.
  if (test.planes == 1) palette = {0, 0, 0, 255, 255, 255};
  const unsigned colours = test.planes == 8 ? 256 : 1u << test.planes;
  write_ppm(
      directory.path() / "source.ppm",
      coloured(test.width, test.height, test_indices(test.width, test.height, colours), palette.data()));
  const std::string dir = directory.path().string();
  ASSERT_EQ(std::system(("ppmtopcx " + dir + "/source.ppm > " + dir + "/source.pcx 2>/dev/null").c_str()), 0);
  ASSERT_EQ(std::system(("pcxtoppm " + dir + "/source.pcx > " + dir + "/back.ppm 2>/dev/null").c_str()), 0);
  const Bytes pcx = read_bytes(directory.path() / "source.pcx");
  ASSERT_GT(pcx.size(), 128u);
  ASSERT_EQ(pcx[2], 1) << "ppmtopcx wrote unpacked lines";
  // Colours are compared, not indices, so the result does not depend on the order ppmtopcx gives
  // its palette.
  const Rgb24 ours = decode_pcx(pcx);
  const Rgb24 theirs = read_ppm(directory.path() / "back.ppm");
  EXPECT_EQ(ours.width, theirs.width);
  EXPECT_EQ(ours.height, theirs.height);
  EXPECT_TRUE(ours.pixels == theirs.pixels);
}

TEST_P(NetpbmOracle, OurPackedLinesUnpackThroughPcxtoppmToTheSourcePixels) {
  const OracleCase& test = GetParam();
  Picture picture{.width = test.width,
                  .height = test.height,
                  .planes = test.planes,
                  .palette = standard_palette(),
                  .pixels = {}};
  // The ramp runs downwards, so that no pixel's grey equals its index: index 0 is 255 and index
  // 255 is 0. Pixels shown without their palette would not match.
  if (test.planes == 8)
    for (std::size_t i = 0; i < picture.palette.size(); ++i)
      picture.palette[i] = static_cast<std::uint8_t>(255 - i / 3);
  if (test.planes == 1) picture.palette = {0, 0, 0, 255, 255, 255};
  const unsigned colours = test.planes == 8 ? 256 : 1u << test.planes;
  picture.pixels = test_indices(test.width, test.height, colours);
  std::string error;
  // The default options pack the data, which the packing byte set by pcx_around relies on.
  const auto file = write_picture_file(picture, dos_viewer(), error);
  ASSERT_TRUE(file) << error;
  auto read = read_picture_file(*file, error);
  ASSERT_TRUE(read) << error;
  // A copy whose palette can be replaced; its data still points into the bytes of file, which must
  // stay alive until the PCX file is built.
  PictureFile shown = *read;
  // A one-plane picture shows set bits lit on black; the PCX header carries those two colours.
  const std::array<std::uint8_t, palette_bytes> black_and_white{0, 0, 0, 255, 255, 255};
  if (test.planes == 1) shown.palette = black_and_white;
  write_bytes(directory.path() / "ours.pcx", pcx_around(shown));
  const std::string dir = directory.path().string();
  ASSERT_EQ(std::system(("pcxtoppm " + dir + "/ours.pcx > " + dir + "/ours.ppm 2>/dev/null").c_str()), 0);
  const Rgb24 theirs = read_ppm(directory.path() / "ours.ppm");
  const Rgb24 expected = coloured(test.width, test.height, picture.pixels, picture.palette.data());
  EXPECT_EQ(theirs.width, test.width);
  EXPECT_EQ(theirs.height, test.height);
  EXPECT_TRUE(theirs.pixels == expected.pixels);
}

INSTANTIATE_TEST_SUITE_P(Pictures, NetpbmOracle, testing::ValuesIn(oracle_cases),
                         [](const auto& test_case) { return test_case.param.name; });

}  // namespace
}  // namespace picshow
