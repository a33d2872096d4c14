/*
 * Checks the picture file writer and reader against byte layouts written out by hand and against
 * each other. Many tests take a picture from test_picture, turn it into a file with written,
 * change some of its bytes, and pass it to read_picture_file and from there to unpack_picture. A
 * picture that was read points into the file's bytes for its data, so the file must outlive it and
 * must be read again after its size changes. Offsets in the file are image offsets with
 * image_start added.
 */
#include "picshow/format/picture_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "picshow/dos_viewer/dos_viewer.h"
#include "picshow/format/line_codec.h"
#include "picshow/format/picture_pixels.h"
#include "picshow/format/picture_writer.h"

namespace picshow {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A picture with runs, single pixels and every colour, so that packed lines hold both kinds of byte.
Picture test_picture(std::uint16_t width, std::uint16_t height, std::uint16_t planes) {
  Picture picture{.width = width, .height = height, .planes = planes, .palette = {}, .pixels = {}};
  // Neighbouring palette bytes differ, so a shifted palette shows up: they start 3, 10, 17 and
  // wrap from 255 to 6.
  for (std::size_t i = 0; i < picture.palette.size(); ++i)
    picture.palette[i] = static_cast<std::uint8_t>(i * 7 + 3);
  const unsigned colours = planes == 8 ? 256 : 1u << planes;
  // Pixels repeat within groups of nine columns, except that every third column also adds three
  // times the row. At row 2 with 16 colours, x = 9 gives 5 + 6 = 11 and x = 10 gives 5; row 0 has
  // unbroken runs of nine.
  for (unsigned y = 0; y < height; ++y)
    for (unsigned x = 0; x < width; ++x)
      picture.pixels.push_back(static_cast<std::uint8_t>(((x / 9) * 5 + y * (x % 3 == 0 ? 3 : 0)) % colours));
  return picture;
}

// A failed write is recorded as a test failure but does not stop the test, which then gets an
// empty file.
Bytes written(const Picture& picture, const WriteOptions& options = {}) {
  std::string error;
  auto file = write_picture_file(picture, dos_viewer(), error, options);
  EXPECT_TRUE(file) << error;
  return file.value_or(Bytes{});
}

// The low byte comes first, and the file must already reach past offset + 1.
void put_word(Bytes& file, std::size_t offset, std::uint16_t value) {
  file[offset] = static_cast<std::uint8_t>(value);
  file[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

// File offsets: the load image starts after the 64-byte executable header.
constexpr std::size_t image_start = 0x40;

TEST(ExecutableHeader, CountsPagesAndTheLastPagesBytes) {
  struct Size {
    std::size_t file_bytes;
    std::uint16_t last_page_bytes;
    std::uint16_t pages;
  };
  // A page is 512 bytes and a begun page counts as one. 65,659 is 128 * 512 + 123, so 129 pages
  // with 123 bytes in the last; exactly 512 bytes are one page with 0 in the last page's field,
  // which stands for a full page.
  for (const Size& size :
       {Size{65'659, 123, 129}, Size{512, 0, 1}, Size{513, 1, 2}, Size{0x12F0, 0x0F0, 10}}) {
    const auto header = executable_header(size.file_bytes);
    EXPECT_EQ(header[2] | header[3] << 8, size.last_page_bytes) << size.file_bytes;
    EXPECT_EQ(header[4] | header[5] << 8, size.pages) << size.file_bytes;
  }
}

TEST(ExecutableHeader, HoldsTheFixedFields) {
  const auto header = executable_header(65'659);
  // Four paragraphs of 16 bytes make the 64-byte header. Stack segment 010Bh is image offset
  // 10B0h, the viewer's end, and a stack pointer of 0200h puts the top at 12B0h, where the picture
  // data begins.
  const Bytes expected{
      'M',  'Z',  123, 0, 129,  0,    0,    0,     // signature, last page, pages, relocations
      4,    0,    0,   0, 0xFF, 0xFF, 0x0B, 0x01,  // header paragraphs, memory, stack segment
      0x00, 0x02, 0,   0, 0,    0,    0,    0,     // stack pointer, checksum, IP, CS
      0x40, 0,    0,   0};                         // relocation table, overlay
  EXPECT_EQ(Bytes(header.begin(), header.begin() + 28), expected);
  // The 28 bytes compared above and these 36 make up the 64 bytes of the header, so no byte goes
  // unchecked.
  EXPECT_EQ(Bytes(header.begin() + 28, header.end()), Bytes(36, 0));
}

TEST(WritePictureFile, LaysOutHeaderPaletteViewerStackAndData) {
  Picture picture = test_picture(640, 480, 4);
  picture.palette = standard_palette();
  const Bytes file = written(picture);
  ASSERT_GT(file.size(), image_start + viewer_data_offset);
  const auto executable = executable_header(file.size());
  EXPECT_TRUE(std::equal(executable.begin(), executable.end(), file.begin()));
  const Bytes header(file.begin() + image_start + 3, file.begin() + image_start + 0x1D);
  // These are words, low byte first. 12B0h is the data's offset, 0280h and 01E0h are 640 and 480,
  // then come 80 bytes a line (640 / 8), 4 planes and packing 2.
  const Bytes expected_header{0xCE, 0xA7, 1, 0, 1, 0, 0xB0, 0x12, 0x80, 0x02, 0xE0, 0x01, 80,
                              0,    4,    0, 2, 0, 0, 0,    0,    0,    0,    0,    0,    0};
  EXPECT_EQ(header, expected_header);
  const std::string creator(file.begin() + image_start + 0x1D, file.begin() + image_start + 0x36);
  // The creator field is 25 bytes, filled up with zeros after the text.
  EXPECT_EQ(creator, std::string(writer_creator) + std::string(25 - writer_creator.size(), '\0'));
  // The 16 standard colours with dark yellow, then zeros.
  const Bytes palette(file.begin() + image_start + 0x36, file.begin() + image_start + 0x36 + 768);
  EXPECT_EQ(Bytes(palette.begin() + 6 * 3, palette.begin() + 9 * 3),
            (Bytes{170, 170, 0, 170, 170, 170, 85, 85, 85}));
  EXPECT_EQ(Bytes(palette.begin() + 14 * 3, palette.begin() + 16 * 3), (Bytes{255, 255, 85, 255, 255, 255}));
  EXPECT_EQ(Bytes(palette.begin() + 48, palette.end()), Bytes(768 - 48, 0));
  // The stack gap is zero; the data's first byte is no longer.
  EXPECT_EQ(Bytes(file.begin() + image_start + 0x10B0, file.begin() + image_start + 0x12B0), Bytes(512, 0));
}

// The viewer's bytes land at image offsets 0-2 (its jump) and 0336h-10AFh; the header and palette
// between them come from the picture, whatever the viewer holds there.
TEST(WritePictureFile, CarriesTheGivenViewerAroundHeaderAndPalette) {
  Bytes viewer(0x10B0);
  // The values run from 1 to 251, so none can pass for zero fill. The pattern repeats every 251
  // bytes, so a copy that is off by 256 would not match.
  for (std::size_t i = 0; i < viewer.size(); ++i) viewer[i] = static_cast<std::uint8_t>(i % 251 + 1);
  const Picture picture = test_picture(16, 4, 4);
  std::string error;
  const auto file = write_picture_file(picture, viewer, error);
  ASSERT_TRUE(file) << error;
  const auto image = file->begin() + image_start;
  EXPECT_EQ(Bytes(image, image + 3), Bytes(viewer.begin(), viewer.begin() + 3));
  EXPECT_EQ(Bytes(image + 0x336, image + 0x10B0), Bytes(viewer.begin() + 0x336, viewer.end()));
  // Everything else is what the picture makes of it, as with the real viewer.
  const Bytes with_real_viewer = written(picture);
  // Equal sizes are needed before the comparisons below, and they also make the two executable
  // headers the same.
  ASSERT_EQ(file->size(), with_real_viewer.size());
  const auto real_image = with_real_viewer.begin() + image_start;
  EXPECT_TRUE(std::equal(file->begin(), image, with_real_viewer.begin()));
  EXPECT_TRUE(std::equal(image + 3, image + 0x336, real_image + 3));
  EXPECT_TRUE(std::equal(image + 0x10B0, file->end(), real_image + 0x10B0));
}

TEST(WritePictureFile, RefusesAViewerThatDoesNotFillItsPlace) {
  // The sizes are nothing, a viewer that stops where its code should start, and one byte less and
  // one byte more than the right length.
  for (const std::size_t size :
       {std::size_t{0}, std::size_t{0x336}, std::size_t{0x10AF}, std::size_t{0x10B1}}) {
    std::string error;
    EXPECT_FALSE(write_picture_file(test_picture(16, 4, 4), Bytes(size, 0x90), error)) << size;
    EXPECT_NE(error.find("viewer"), std::string::npos) << size << ": " << error;
  }
}

TEST(WritePictureFile, RefusesPicturesItCannotWrite) {
  struct Refusal {
    std::string name;
    std::function<void(Picture&)> spoil;
  };
  // The picture spoiled is 16 by 4 with 4 planes, so 16 is the first pixel value too large.
  // Clearing the pixels along with the width keeps their number equal to width times height, which
  // leaves the width as the only fault.
  const Refusal refusals[] = {
      {"no width", [](Picture& p) { p.width = 0, p.pixels.clear(); }},
      {"planes 5", [](Picture& p) { p.planes = 5; }},
      {"planes 0", [](Picture& p) { p.planes = 0; }},
      {"pixels short", [](Picture& p) { p.pixels.pop_back(); }},
      {"pixel beyond the colours", [](Picture& p) { p.pixels[3] = 16; }},
  };
  for (const Refusal& refusal : refusals) {
    Picture picture = test_picture(16, 4, 4);
    refusal.spoil(picture);
    std::string error;
    EXPECT_FALSE(write_picture_file(picture, dos_viewer(), error)) << refusal.name;
    EXPECT_FALSE(error.empty()) << refusal.name;
  }
}

// A file as sdpic or picshow might meet it, and the reader's answer.
struct BadFile {
  std::string name;
  std::function<void(Bytes&)> spoil;
  std::string error_part;  // empty: the file is read
};

// Each change is made to a packed file of 64 by 8 pixels in 4 planes, whose lines are 8 bytes. A
// header size is in paragraphs: 8000h is 524,288 bytes, far past the end, and 1 is only 16. The
// last case moves the image 16 bytes on and sets 5 paragraphs, 80 bytes, so the reader must find
// the image by that field and not at a fixed 40h.
const BadFile bad_files[] = {
    {"empty", [](Bytes& f) { f.clear(); }, "empty"},
    {"not an executable", [](Bytes& f) { f[0] = 'P'; }, "not a DOS executable"},
    {"one byte", [](Bytes& f) { f.resize(1); }, "not a DOS executable"},
    {"executable header cut short", [](Bytes& f) { f.resize(20); }, "cut short"},
    {"header size past the end", [](Bytes& f) { put_word(f, 8, 0x8000); }, "past the end of the file"},
    {"header size too small", [](Bytes& f) { put_word(f, 8, 1); }, "too small"},
    {"picture header past the end", [](Bytes& f) { f.resize(image_start + 0x20); },
     "picture header is past the end"},
    {"palette past the end", [](Bytes& f) { f.resize(image_start + 0x335); }, "palette is past the end"},
    {"width 0", [](Bytes& f) { put_word(f, image_start + 0x0B, 0); }, "width is 0"},
    {"height 0", [](Bytes& f) { put_word(f, image_start + 0x0D, 0); }, "height is 0"},
    {"planes 0", [](Bytes& f) { put_word(f, image_start + 0x11, 0); }, "0 planes"},
    // More than 4 planes is a byte a pixel, whose rows of a 4-plane picture's 8 bytes are too short.
    {"planes 5 a byte a pixel", [](Bytes& f) { put_word(f, image_start + 0x11, 5); }, "8 bytes cannot hold"},
    {"planes 7 a byte a pixel", [](Bytes& f) { put_word(f, image_start + 0x11, 7); }, "8 bytes cannot hold"},
    {"planes huge a byte a pixel", [](Bytes& f) { put_word(f, image_start + 0x11, 0xFFFF); },
     "8 bytes cannot hold"},
    {"one-plane rows too short for the width",
     [](Bytes& f) { put_word(f, image_start + 0x11, 1), put_word(f, image_start + 0x0F, 1); },
     "cannot hold 64 pixels"},
    {"byte-a-pixel rows too short for the width",
     [](Bytes& f) { put_word(f, image_start + 0x11, 8), put_word(f, image_start + 0x0F, 63); },
     "cannot hold 64 pixels"},
    {"data ending inside the viewer is no data", [](Bytes& f) { f.resize(image_start + 0x400); }, ""},
    {"header inside a bigger executable header",
     [](Bytes& f) { put_word(f, 8, 5), f.insert(f.begin() + 0x40, 16, 0); }, ""},
};

class ReadBadFile : public testing::TestWithParam<BadFile> {};

TEST_P(ReadBadFile, SaysWhatIsWrong) {
  Bytes file = written(test_picture(64, 8, 4));
  GetParam().spoil(file);
  std::string error;
  const auto picture = read_picture_file(file, error);
  // Getting the width back shows that the picture header was found where the changed file has it.
  if (GetParam().error_part.empty()) {
    ASSERT_TRUE(picture) << error;
    EXPECT_EQ(picture->header.width, 64);
    return;
  }
  EXPECT_FALSE(picture);
  EXPECT_NE(error.find(GetParam().error_part), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(Files, ReadBadFile, testing::ValuesIn(bad_files), [](const auto& test_case) {
  std::string name = test_case.param.name;
  // GoogleTest rejects parameter names with spaces or punctuation, so "planes 0" becomes planes_0.
  // Two names must not become equal this way.
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
});

// A picture written and read back, unpacked to its pixels.
struct RoundTrip {
  std::string name;
  std::uint16_t width;
  std::uint16_t height;
  std::uint16_t planes;
  bool packed;
};

// Widths 37, 641 and 13 are not multiples of 8, so a plane's line ends in a byte that is only
// partly used: 641 pixels need 81 bytes, the last with a single pixel in it.
const RoundTrip round_trips[] = {
    {"planar_packed", 640, 480, 4, true},
    {"planar_stored", 640, 480, 4, false},
    {"two_planes_odd_width", 37, 5, 2, true},
    {"three_planes", 100, 3, 3, true},
    {"one_plane_packed", 641, 20, 1, true},
    {"one_plane_stored", 13, 20, 1, false},
    {"byte_a_pixel_packed", 320, 200, 8, true},
    // 128,000 bytes of data: past what one 16-bit offset reaches.
    {"byte_a_pixel_stored_past_64_KiB", 320, 400, 8, false},
    {"wider_than_any_screen", 1024, 4, 4, true},
    {"one_pixel", 1, 1, 4, true},
};

class UnpackPicture : public testing::TestWithParam<RoundTrip> {};

TEST_P(UnpackPicture, GivesBackThePixelsWritten) {
  const RoundTrip& trip = GetParam();
  const Picture picture = test_picture(trip.width, trip.height, trip.planes);
  const Bytes file = written(picture, {.packed = trip.packed});
  std::string error;
  const auto read = read_picture_file(file, error);
  ASSERT_TRUE(read) << error;
  // The data is a view into the file and not a copy.
  EXPECT_EQ(read->data.data(), file.data() + image_start + viewer_data_offset);
  EXPECT_EQ(read->header.packing, trip.packed ? 2 : 0);
  const auto pixels = unpack_picture(*read, error);
  ASSERT_TRUE(pixels) << error;
  EXPECT_TRUE(pixels->complete());
  // The lines must use up the data to its last byte, so surplus bytes from the writer would show
  // here.
  EXPECT_EQ(pixels->data_bytes_used, read->data.size());
  EXPECT_EQ(pixels->pixels, picture.pixels);
}

INSTANTIATE_TEST_SUITE_P(Pictures, UnpackPicture, testing::ValuesIn(round_trips),
                         [](const auto& test_case) { return test_case.param.name; });

// Every planes value above 4 is a picture of a byte a pixel, whose rows are `line_bytes` long; the data
// here is laid down byte by byte, rows of 13 for 10 pixels, without the writer.
TEST(UnpackPicture, ReadsEveryPlanesValueAbove4AsAByteAPixel) {
  constexpr std::uint16_t width = 10, height = 6, line_bytes = 13;
  Bytes file = written(test_picture(width, height, 8), {.packed = false});
  // Cuts off the data the writer made and keeps everything before it.
  file.resize(image_start + viewer_data_offset);
  // The largest value is 5 * 40 + 12 * 3 = 236, so none wraps. Columns 10 to 12 are padding with
  // values of their own: if rows were taken as 10 bytes long, row 1 would start with 30 and not
  // 40.
  for (unsigned y = 0; y < height; ++y)
    for (unsigned x = 0; x < line_bytes; ++x) file.push_back(static_cast<std::uint8_t>(y * 40 + x * 3));
  // The rows laid down here are longer than the width, so the header must say 13.
  put_word(file, image_start + 0x0F, line_bytes);
  // Only the planes word changes from pass to pass; the data stays the same and must give the same
  // pixels.
  for (const unsigned planes : {5u, 6u, 7u, 8u, 9u, 0xFFFFu}) {
    put_word(file, image_start + 0x11, static_cast<std::uint16_t>(planes));
    std::string error;
    const auto read = read_picture_file(file, error);
    ASSERT_TRUE(read) << planes << ": " << error;
    EXPECT_EQ(pixel_layout(read->header), PixelLayout::byte_per_pixel);
    EXPECT_EQ(pixel_colours(*read).size(), 256u * 3);
    const auto pixels = unpack_picture(*read, error);
    ASSERT_TRUE(pixels) << error;
    ASSERT_TRUE(pixels->complete()) << planes;
    for (unsigned y = 0; y < height; ++y)
      for (unsigned x = 0; x < width; ++x)
        ASSERT_EQ(pixels->pixels[y * width + x], y * 40 + x * 3) << planes << " at " << x << ", " << y;
  }
}

TEST(UnpackPicture, StopsWhereTheDataEnds) {
  // Stored 4-plane rows of 16 pixels are 4 lines of 2 bytes: 8 bytes a row.
  const Picture picture = test_picture(16, 10, 4);
  Bytes file = written(picture, {.packed = false});
  // Three whole rows of 8 bytes and 5 bytes of the fourth remain, 29 in all.
  file.resize(image_start + viewer_data_offset + 8 * 3 + 5);
  std::string error;
  const auto read = read_picture_file(file, error);
  ASSERT_TRUE(read) << error;
  const auto pixels = unpack_picture(*read, error);
  ASSERT_TRUE(pixels);
  EXPECT_FALSE(pixels->complete());
  EXPECT_EQ(pixels->complete_rows, 3u);
  // The row that was begun counts as reached but not as complete.
  ASSERT_EQ(pixels->rows_reached(), 4u);
  EXPECT_EQ(Bytes(pixels->pixels.begin(), pixels->pixels.begin() + 48),
            Bytes(picture.pixels.begin(), picture.pixels.begin() + 48));
  // The fourth row got planes 0 and 1 and one byte of plane 2: its pixels 8 to 15 lack bit 2.
  for (std::size_t x = 0; x < 16; ++x) {
    const std::uint8_t source = picture.pixels[48 + x];
    // With no plane 3 in the data, bit 3 is missing from all 16 pixels. The one byte of plane 2
    // covers the first eight, which keep three bits; the others keep two.
    EXPECT_EQ(pixels->pixels[48 + x], x < 8 ? (source & 7) : (source & 3)) << x;
  }
}

TEST(UnpackPicture, ReadsARowEndingExactlyAtTheDataEndAsWhole) {
  const Picture picture = test_picture(64, 4, 8);
  Bytes file = written(picture);
  std::string error;
  auto read = read_picture_file(file, error);
  ASSERT_TRUE(read);
  const std::size_t all_data = read->data.size();
  // Cut the picture after its third row, wherever that falls in the packed data.
  Bytes three_rows(picture.pixels.begin(), picture.pixels.begin() + 64 * 3);
  Bytes packed;
  // Rows are packed one at a time, as a run does not go on into the next line. The total is then
  // the length of the first three rows in the file.
  for (std::size_t row = 0; row < 3; ++row) pack_line(std::span(three_rows).subspan(row * 64, 64), packed);
  ASSERT_LT(packed.size(), all_data);
  file.resize(image_start + viewer_data_offset + packed.size());
  // Reading again is needed because the earlier result still has the length from before the cut.
  read = read_picture_file(file, error);
  ASSERT_TRUE(read);
  const auto pixels = unpack_picture(*read, error);
  ASSERT_TRUE(pixels);
  EXPECT_EQ(pixels->complete_rows, 3u);
  EXPECT_EQ(pixels->rows_reached(), 3u);
  // Equality with three_rows also shows that the pixels end with the last row reached and are not
  // filled up to the full height.
  EXPECT_EQ(pixels->pixels, three_rows);
}

TEST(UnpackPicture, RefusesAPictureTooLargeToHold) {
  Bytes file = written(test_picture(16, 1, 4));
  put_word(file, image_start + 0x0B, 0xFFFF);
  put_word(file, image_start + 0x0D, 0xFFFF);
  std::string error;
  // Reading accepts these sizes; the refusal comes from unpacking, which would need 4,294,836,225
  // pixels, and its message names both sizes.
  const auto read = read_picture_file(file, error);
  ASSERT_TRUE(read) << error;
  EXPECT_FALSE(unpack_picture(*read, error));
  EXPECT_NE(error.find("65535 x 65535"), std::string::npos) << error;
}

TEST(ReadPictureFile, IgnoresTheFieldsTheViewerDoesNotRead) {
  const Picture picture = test_picture(200, 30, 4);
  const Bytes original = written(picture);
  // Every change is made to a fresh copy, so the changes do not add up. The two data offsets, one
  // inside the viewer and one at the top of the 16-bit range, must not move the place the data is
  // read from.
  const std::function<void(Bytes&)> changes[] = {
      [](Bytes& f) { put_word(f, image_start + 0x09, 0x0400); },  // data_offset
      [](Bytes& f) { put_word(f, image_start + 0x09, 0xFFFF); },
      [](Bytes& f) { put_word(f, image_start + 0x03, 0x1234); },  // format_mark
      [](Bytes& f) { put_word(f, image_start + 0x05, 7), put_word(f, image_start + 0x07, 0); },
      [](Bytes& f) { std::fill_n(f.begin() + image_start + 0x1D, 25, 'x'); },  // creator, no zero at its end
  };
  for (const auto& change : changes) {
    Bytes file = original;
    change(file);
    std::string error;
    const auto read = read_picture_file(file, error);
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(read->data.data(), file.data() + image_start + viewer_data_offset);
    const auto pixels = unpack_picture(*read, error);
    ASSERT_TRUE(pixels);
    EXPECT_EQ(pixels->pixels, picture.pixels);
    // 48 bytes are the 16 colours that 4 planes can name.
    EXPECT_TRUE(std::equal(read->palette.begin(), read->palette.begin() + 48, picture.palette.begin()));
  }
}

}  // namespace
}  // namespace picshow
