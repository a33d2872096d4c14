// The picture as each adapter shows it, pixel by pixel, against the picture's own pixels: cut at the
// right and the bottom of the screen, the rest of the screen black, whatever the data's length.
#include "picshow/program/display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "picshow/format/line_codec.h"
#include "picshow/format/picture_writer.h"
#include "tests/picshow/program/picshow_rig.h"

namespace {

using pc::video::Configuration;
using picshow_test::PicshowRig;

// Runs of five pixels, changing from row to row, so that packed lines hold runs and single bytes.
picshow::Picture make_picture(std::uint16_t width, std::uint16_t height, std::uint16_t planes) {
  picshow::Picture p{.width = width,
                     .height = height,
                     .planes = planes,
                     .palette = picshow::standard_palette(),
                     .pixels = {}};
  // The ramp gives entry 0 the components 255, 254 and 253, and the cast wraps it back to 255 at i
  // = 256. Pictures with fewer planes keep the standard palette.
  if (planes == 8)
    for (std::size_t i = 0; i < p.palette.size(); ++i) p.palette[i] = static_cast<std::uint8_t>(255 - i);
  const unsigned colours = planes == 8 ? 256 : 1u << planes;
  // Pixels are appended row by row, so pixel x, y is at width * y + x. Where y is a multiple of 7
  // the last term is 0 and the runs of five stay whole; in other rows it changes at each x. For x
  // = 7, y = 2 the sum is 1 + 6 + 0 = 7, which is 1 in a one-plane picture.
  for (unsigned y = 0; y < height; ++y)
    for (unsigned x = 0; x < width; ++x)
      p.pixels.push_back(static_cast<std::uint8_t>((x / 5 + y * 3 + (x * y) % 7) % colours));
  return p;
}

// Counts the bytes after the executable header and the viewer, which is where the picture's data
// begins. The subtraction is unsigned, so the file must be at least as long as those two parts.
std::size_t data_bytes(const std::vector<std::uint8_t>& file) {
  return file.size() - picshow::executable_header_bytes - picshow::viewer_data_offset;
}

// One picture, the machine and command tail it is shown with, and the screen size expected. The
// sizes of picture and screen are independent. The two fields with defaults come last so that most
// cases can leave them out.
struct ShowCase {
  std::string name;
  Configuration configuration;
  std::string tail;
  std::uint16_t width, height, planes;
  bool packed;
  pc::video::GraphicsDisplay screen;
  // Changes nothing in the run; it only makes the test check that the data is really longer than
  // 64 KiB.
  bool over_64_kib = false;
  std::uint16_t planes_field = 0;  // written over the planes word when not 0
};

class ShowPicture : public ::testing::TestWithParam<ShowCase> {};

TEST_P(ShowPicture, ShowsThePicturesPixelsFromTheTopLeftCorner) {
  const ShowCase& c = GetParam();
  const picshow::Picture picture = make_picture(c.width, c.height, c.planes);
  std::vector<std::uint8_t> file = picshow_test::picture_file(picture, c.packed);
  // The planes word is stored low byte first, so 5 becomes 05 00. Only the word changes: the data
  // was already written for eight planes, a byte a pixel.
  if (c.planes_field != 0) {
    file[picshow::executable_header_bytes + 0x11] = static_cast<std::uint8_t>(c.planes_field);
    file[picshow::executable_header_bytes + 0x12] = static_cast<std::uint8_t>(c.planes_field >> 8);
  }
  if (c.over_64_kib) {
    // Guards the case itself against shrinking below the limit it is there to cross. Stored 640 by
    // 480 on four planes takes 153,600 bytes, and 400 by 250 at a byte a pixel takes 100,000.
    ASSERT_GT(data_bytes(file), 0x10000u);
  }
  PicshowRig rig(c.configuration);
  const auto run = rig.run(c.tail, file);
  ASSERT_EQ(run.code, 0) << run.output;
  ASSERT_TRUE(run.shown);
  // This is the video state while the picture was up. The rig's own machine has already gone back
  // to text by now, which is why the checks after the loop read it instead.
  const pc::video::Video& shown = *run.shown;
  ASSERT_EQ(shown.graphics_display(), c.screen);

  // Screens of 350 and 480 rows are the 16-colour modes of the EGA and the VGA. On the CGA's 200
  // rows and the Hercules card's 348 a set pixel keeps the value 1.
  const bool two_colours_on_planes = c.planes == 1 && (c.screen.height == 350 || c.screen.height == 480);
  for (int y = 0; y < c.screen.height; ++y)
    for (int x = 0; x < c.screen.width; ++x) {
      std::uint8_t expected = 0;
      if (x < c.width && y < c.height) expected = picture.pixels[std::size_t{c.width} * y + x];
      // A one-plane picture's set bits reach all four planes of the 16-colour modes: colour 15.
      if (two_colours_on_planes && expected) expected = 15;
      ASSERT_EQ(shown.pixel_value(x, y), expected) << "at " << x << ", " << y;
      // These pictures keep the standard palette, whose levels 0, 85, 170 and 255 are thirds of
      // full scale that two bits or six bits a component hold exactly, so colours can be compared
      // without a tolerance. A one-plane picture is black and white whatever its palette says.
      if (c.planes <= 4) {
        const pc::Rgb colour = shown.pixel_colour(x, y);
        const std::size_t entry = std::size_t{expected} * 3;
        const pc::Rgb wanted = c.planes == 1 ? (expected ? pc::Rgb{255, 255, 255} : pc::Rgb{})
                                             : pc::Rgb{picture.palette[entry], picture.palette[entry + 1],
                                                       picture.palette[entry + 2]};
        ASSERT_EQ(colour, wanted) << "at " << x << ", " << y;
      }
    }
  // The Hercules card must come back in the monochrome text mode 7, the other adapters in mode 3.
  // The cell near the middle shows that the picture was cleared from the text screen.
  const bool hercules = shown.hercules.graphics_shown();
  EXPECT_EQ(rig.machine.screen.video_mode, hercules ? 7 : 3);
  EXPECT_FALSE(rig.machine.video.graphics_display());
  EXPECT_EQ(rig.machine.screen.cell(40, 12), (pc::Cell{' ', 0x07}));
}

// An empty tail leaves the adapter to detection and an option names it, so on the same VGA a
// picture of 640 by 480 shows 480 rows without an option and 350 with " /ega".
INSTANTIATE_TEST_SUITE_P(
    Adapters, ShowPicture,
    ::testing::Values(
        ShowCase{"vga_16_colours_whole", Configuration::vga, "", 640, 480, 4, true, {640, 480}, true},
        ShowCase{"vga_16_colours_stored_over_64_kib",
                 Configuration::vga,
                 " /VGA",
                 640,
                 480,
                 4,
                 false,
                 {640, 480},
                 true},
        ShowCase{"ega_top_350_rows", Configuration::ega, "", 640, 480, 4, true, {640, 350}},
        ShowCase{"ega_on_a_vga_by_option", Configuration::vga, " /ega", 640, 480, 4, false, {640, 350}},
        ShowCase{"vga_320_wide_fills_the_left_half", Configuration::vga, "", 320, 100, 4, true, {640, 480}},
        ShowCase{"vga_1024_wide_packed", Configuration::vga, "", 1024, 40, 4, true, {640, 480}},
        ShowCase{"vga_1024_wide_stored", Configuration::vga, "", 1024, 40, 4, false, {640, 480}},
        ShowCase{"vga_taller_3_planes", Configuration::vga, "", 72, 600, 3, true, {640, 480}},
        ShowCase{"vga_2_planes_odd_width", Configuration::vga, "", 101, 30, 2, false, {640, 480}},
        ShowCase{"vga_one_plane", Configuration::vga, " /VGA", 200, 100, 1, true, {640, 480}},
        ShowCase{
            "ega_one_plane_wider_and_taller", Configuration::ega, " /EGA", 700, 400, 1, true, {640, 350}},
        ShowCase{
            "cga_one_plane_wider_and_taller", Configuration::cga, " /CGA", 648, 210, 1, true, {640, 200}},
        ShowCase{"cga_mode_6_on_a_vga", Configuration::vga, " /CGA", 100, 100, 1, false, {640, 200}},
        ShowCase{"hercules_one_plane_wider_and_taller",
                 Configuration::hercules,
                 "",
                 800,
                 400,
                 1,
                 true,
                 {720, 348}},
        ShowCase{
            "hercules_beside_an_ega", Configuration::ega_mono_hercules, "", 100, 50, 1, false, {720, 348}},
        ShowCase{"vga_256_colours_wider_and_taller_over_64_kib",
                 Configuration::vga,
                 "",
                 400,
                 250,
                 8,
                 false,
                 {320, 200},
                 true},
        ShowCase{"vga_256_colours_packed", Configuration::vga, "", 400, 250, 8, true, {320, 200}},
        ShowCase{"vga_256_colours_narrower", Configuration::vga, "", 100, 20, 8, false, {320, 200}},
        // Any planes value above 4 is a byte a pixel, as the 8086 viewer takes it.
        ShowCase{
            "vga_256_colours_as_5_planes", Configuration::vga, "", 330, 210, 8, true, {320, 200}, false, 5},
        ShowCase{
            "vga_256_colours_as_6_planes", Configuration::vga, "", 100, 20, 8, false, {320, 200}, false, 6},
        ShowCase{
            "vga_256_colours_as_7_planes", Configuration::vga, "", 100, 20, 8, true, {320, 200}, false, 7},
        ShowCase{"vga_256_colours_as_65535_planes",
                 Configuration::vga,
                 "",
                 100,
                 20,
                 8,
                 true,
                 {320, 200},
                 false,
                 0xFFFF}),
    [](const auto& param_info) { return param_info.param.name; });

// Data that ends before the screen is full: every pixel up to its end, black after it.
TEST(ShowPicture, StopsWhereTheDataEnds) {
  // The picture is exactly as large as the 320 by 200 screen and is not packed, so byte i of the
  // data is pixel i of the screen.
  const picshow::Picture picture = make_picture(320, 200, 8);
  std::vector<std::uint8_t> file = picshow_test::picture_file(picture, false);
  // 31 whole rows of 320 are 9920 bytes, so the data ends 117 pixels into the 32nd row and not at
  // the end of a line.
  constexpr std::size_t kept = 10'037;
  // The file's size less its data is the part before the data, which is kept whole.
  file.resize(file.size() - data_bytes(file) + kept);
  PicshowRig rig;
  const auto run = rig.run("", file);
  ASSERT_EQ(run.code, 0);
  for (std::size_t i = 0; i < 64'000; ++i)
    ASSERT_EQ(run.shown->pixel_value(static_cast<int>(i % 320), static_cast<int>(i / 320)),
              i < kept ? picture.pixels[i] : 0)
        << i;
}

TEST(ShowPicture, StopsWhereThePackedDataEnds) {
  const picshow::Picture picture = make_picture(640, 100, 4);
  std::vector<std::uint8_t> file = picshow_test::picture_file(picture, true);
  // The packed length of the first 37 rows: one line a plane, packed by itself.
  constexpr std::size_t rows_kept = 37;
  std::vector<std::uint8_t> packed;
  std::array<std::uint8_t, 80> line{};
  // The lines must be built in the order the file has them, the four planes of a row before the
  // next row, or the packed length would belong to other lines.
  for (std::size_t y = 0; y < rows_kept; ++y)
    for (int plane = 0; plane < 4; ++plane) {
      // Bits are only ever set below, so the line must be cleared or the plane before it would
      // show through.
      line.fill(0);
      // The leftmost pixel is the top bit of its byte: x = 10 sets 20h in byte 1.
      for (std::size_t x = 0; x < 640; ++x)
        if ((picture.pixels[y * 640 + x] >> plane) & 1)
          line[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
      picshow::pack_line(line, packed);
    }
  // The cut falls just after the last line of row 36, so no byte of row 37 is left and the screen
  // must be black from there down.
  file.resize(file.size() - data_bytes(file) + packed.size());
  PicshowRig rig;
  const auto run = rig.run("", file);
  ASSERT_EQ(run.code, 0);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x)
      ASSERT_EQ(run.shown->pixel_value(x, y),
                y < static_cast<int>(rows_kept) && y < 100 ? picture.pixels[y * 640 + x] : 0)
          << x << ", " << y;
}

// The viewer reads its data where its own code ends, whatever the header says, and never looks at the
// mark, the two words of value 1 or the creator.
TEST(ShowPicture, FieldsTheViewerDoesNotReadChangeNothingShown) {
  const picshow::Picture picture = make_picture(640, 60, 4);
  const std::vector<std::uint8_t> file = picshow_test::picture_file(picture);
  std::vector<std::uint8_t> changed = file;
  const std::size_t image = picshow::executable_header_bytes;
  // An exclusive or with a mask that is not zero changes each of these bytes, whatever it held
  // before.
  for (const std::size_t field : {0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A})
    changed[image + field] ^= 0x5A;
  for (std::size_t i = 0x1D; i < 0x1D + picshow::creator_bytes; ++i) changed[image + i] = 'Q';
  // Two rigs, so that the second run does not start from what the first left in its machine.
  PicshowRig first, second;
  const auto shown = first.run("", file);
  const auto shown_changed = second.run("", changed);
  ASSERT_EQ(shown.code, 0);
  ASSERT_EQ(shown_changed.code, 0);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      // The two screens are compared with each other and one of them with the picture, so two runs
      // that were wrong in the same way would still fail.
      ASSERT_EQ(shown_changed.shown->pixel_value(x, y), shown.shown->pixel_value(x, y)) << x << ", " << y;
      ASSERT_EQ(shown.shown->pixel_value(x, y), y < 60 ? picture.pixels[y * 640 + x] : 0) << x << ", " << y;
    }
}

// The row address tables: the interleaved banks of the CGA and the Hercules card, a row of 80 or 320
// bytes elsewhere, one entry a screen row.
TEST(RowAddress, FollowsEachAdaptersLayout) {
  struct Case {
    picshow::AdapterCode adapter;
    std::uint16_t planes;
    std::uint16_t rows, line_bytes, segment;
    std::array<std::uint16_t, 5> first;  // rows 0-4
    std::uint16_t last;
  };
  using picshow::AdapterCode;
  for (const Case& c : {
           Case{AdapterCode::cga,
                1,
                200,
                80,
                0xB800,
                {0x0000, 0x2000, 0x0050, 0x2050, 0x00A0},
                0x2000 + 99 * 80},
           Case{AdapterCode::ega, 4, 350, 80, 0xA000, {0, 80, 160, 240, 320}, 349 * 80},
           Case{AdapterCode::vga, 4, 480, 80, 0xA000, {0, 80, 160, 240, 320}, 479 * 80},
           Case{AdapterCode::vga, 8, 200, 320, 0xA000, {0, 320, 640, 960, 1280}, 199 * 320},
           Case{AdapterCode::hercules,
                1,
                348,
                90,
                0xB000,
                {0x0000, 0x2000, 0x4000, 0x6000, 0x005A},
                0x6000 + 86 * 90},
       }) {
    // The picture has only 16 by 2 pixels, yet the table must cover the whole screen: its length
    // comes from the mode, and the planes only choose between the two VGA layouts.
    const std::vector<std::uint8_t> file = picshow_test::picture_file(make_picture(16, 2, c.planes));
    std::string error;
    const auto picture = picshow::read_picture_file(file, error);
    ASSERT_TRUE(picture) << error;
    // The CGA and EGA cases run on a VGA, which has their modes too; the Hercules case needs its
    // own card.
    PicshowRig rig(c.adapter == AdapterCode::hercules ? Configuration::hercules : Configuration::vga);
    picshow::Display display;
    // Called directly, without running the program, so that the filled-in Display can be read.
    ASSERT_TRUE(picshow::set_up_mode(rig.machine, c.adapter, *picture, display));
    EXPECT_EQ(display.display_rows, c.rows);
    EXPECT_EQ(display.display_line_bytes, c.line_bytes);
    EXPECT_EQ(display.display_segment, c.segment);
    for (std::size_t r = 0; r < c.first.size(); ++r) EXPECT_EQ(display.row_address[r], c.first[r]) << r;
    EXPECT_EQ(display.row_address[c.rows - 1], c.last);
    // Every row its own line of the display memory.
    std::vector<std::uint16_t> rows(display.row_address.begin(), display.row_address.begin() + c.rows);
    // In sorted order it is enough to compare neighbours. A gap smaller than a line means two rows
    // share bytes, and a gap of 0 that they are the same row.
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(std::adjacent_find(rows.begin(), rows.end(),
                                 [&](std::uint16_t a, std::uint16_t b) { return b - a < c.line_bytes; }),
              rows.end());
  }
}

// Each component's two bits: up to 51 neither, 52 to 119 the secondary, 120 to 187 the primary, then both.
TEST(EgaPalette, MapsEachComponentToTwoBits) {
  // Bit 0 of the result is the primary signal and bit 1 the secondary. The secondary alone is the
  // dimmer of the two, so rising levels give 0, 2, 1, 3.
  const auto expected_bits = [](int level) {
    return level <= 51 ? 0 : level <= 119 ? 2 : level <= 187 ? 1 : 3;
  };
  for (int level = 0; level < 256; ++level) {
    const int bits = expected_bits(level);
    const auto l = static_cast<std::uint8_t>(level);
    const int primary = bits & 1, secondary = bits >> 1;
    // One component is tried at a time, so a bit in another component's place fails. Level 100 has
    // the secondary only: 20h as red, 10h as green, 08h as blue.
    EXPECT_EQ(picshow::ega_palette_value(l, 0, 0), (primary << 2) | (secondary << 5)) << level;
    EXPECT_EQ(picshow::ega_palette_value(0, l, 0), (primary << 1) | (secondary << 4)) << level;
    EXPECT_EQ(picshow::ega_palette_value(0, 0, l), primary | (secondary << 3)) << level;
  }
  // The standard levels 0, 85, 170 and 255 give 0, 1, 2 and 3 in the EGA's order of worth.
  EXPECT_EQ(picshow::ega_palette_value(170, 85, 0), 0b010'100);  // brown: primary red, secondary green
  EXPECT_EQ(picshow::ega_palette_value(255, 255, 255), 0x3F);
  EXPECT_EQ(picshow::ega_palette_value(85, 85, 85), 0b111'000);
}

TEST(EgaPalette, LoadsTheFirstSixteenEntries) {
  picshow::Picture picture = make_picture(16, 1, 4);
  // Both sides of each threshold are here: 51 and 52, 119 and 120, 187 and 188.
  constexpr std::array<std::uint8_t, 16> levels = {0,  51, 52,  119, 120, 187, 188, 255,
                                                   33, 77, 187, 200, 1,   99,  150, 254};
  // The components take the levels forwards, backwards and in steps of five, so that swapped
  // components would show. Entry 1 gets red 51, green 150 and blue 187, which is no red and the
  // primaries of green and blue: 3.
  for (std::size_t i = 0; i < 16; ++i) {
    picture.palette[i * 3] = levels[i];
    picture.palette[i * 3 + 1] = levels[15 - i];
    picture.palette[i * 3 + 2] = levels[(i * 5) % 16];
  }
  PicshowRig rig(Configuration::ega);
  const auto run = rig.run("", picshow_test::picture_file(picture));
  ASSERT_EQ(run.code, 0);
  for (std::uint8_t i = 0; i < 16; ++i)
    EXPECT_EQ(run.shown->palette.values[i],
              picshow::ega_palette_value(levels[i], levels[15 - i], levels[(i * 5) % 16]))
        << int{i};
}

// The DAC takes each component's top six bits; 16-colour pictures index it through palette registers
// set to 0-15, 256-colour pictures fill all of it and open the pixel mask.
TEST(VgaPalette, LoadsSixBitComponents) {
  for (const std::uint16_t planes : {std::uint16_t{4}, std::uint16_t{8}}) {
    picshow::Picture picture = make_picture(32, 2, planes);
    // Neighbouring components differ, so a shifted or swapped one is noticed. Entry 0 is 11, 48,
    // 85, which the DAC must hold as 2, 12, 21.
    for (std::size_t i = 0; i < picture.palette.size(); ++i)
      picture.palette[i] = static_cast<std::uint8_t>(i * 37 + 11);
    PicshowRig rig;
    // The mask is narrowed first, because a mask that was already FFh would let the check below
    // pass without anything having set it.
    rig.machine.out(pc::Port::dac_pixel_mask, 0x0F);
    const auto run = rig.run("", picshow_test::picture_file(picture));
    ASSERT_EQ(run.code, 0);
    // A 16-colour picture is checked only as far as the DAC entries its pixels can select.
    const int loaded = planes == 8 ? 256 : 16;
    for (int i = 0; i < loaded; ++i) {
      const auto component = [&](int k) {
        return static_cast<std::uint8_t>(picture.palette[i * 3 + k] >> 2);
      };
      EXPECT_EQ(run.shown->dac.colour(static_cast<std::uint8_t>(i)),
                (pc::video::DacColour{component(0), component(1), component(2)}))
          << i;
    }
    EXPECT_EQ(run.shown->dac.pixel_mask(), 0xFF);
    if (planes == 4) {
      for (std::uint8_t i = 0; i < 16; ++i) EXPECT_EQ(run.shown->palette.values[i], i);
    }
  }
}

// The card's registers and fills: the graphics table while the picture shows, the text table after,
// each fill reaching its count of words from B000:0000h and no further.
TEST(Hercules, ProgramsTheCardAndFillsItsMemory) {
  PicshowRig rig(Configuration::hercules);
  // A value that neither fill writes, so memory that a fill did not reach can be told from memory
  // it cleared.
  rig.machine.video.hercules.memory.fill(0xAA);
  // Eight pixels of one plane are a single byte at offset 0, which is why the check for zeros
  // starts at offset 1.
  const auto run = rig.run("", picshow_test::picture_file(make_picture(8, 1, 1)));
  ASSERT_EQ(run.code, 0);
  const pc::video::Hercules& shown = run.shown->hercules;
  constexpr std::array<std::uint8_t, 12> graphics = {0x35, 0x2D, 0x2E, 0x07, 0x5B, 0x02,
                                                     0x57, 0x57, 0x02, 0x03, 0x00, 0x00};
  constexpr std::array<std::uint8_t, 12> text = {0x61, 0x50, 0x52, 0x0F, 0x19, 0x06,
                                                 0x19, 0x19, 0x02, 0x0D, 0x0B, 0x0C};
  for (std::uint8_t i = 0; i < 12; ++i)
    EXPECT_EQ(shown.crtc(static_cast<pc::video::CrtcRegister>(i)), graphics[i]) << int{i};
  EXPECT_EQ(shown.mode_control(), 0x0A);
  EXPECT_EQ(shown.configuration(), 0x01);
  // The picture's one row of eight pixels, then the graphics fill's zeros over the first 32 KiB.
  EXPECT_TRUE(
      std::all_of(shown.memory.begin() + 1, shown.memory.begin() + 0x8000, [](auto b) { return b == 0; }));
  // The upper half still holds AAh, so the graphics fill stopped at 32 KiB.
  EXPECT_TRUE(
      std::all_of(shown.memory.begin() + 0x8000, shown.memory.end(), [](auto b) { return b == 0xAA; }));

  // The card as the program left it, while the state read above was taken with the picture still
  // up.
  const pc::video::Hercules& after = rig.machine.video.hercules;
  for (std::uint8_t i = 0; i < 12; ++i)
    EXPECT_EQ(after.crtc(static_cast<pc::video::CrtcRegister>(i)), text[i]) << int{i};
  EXPECT_EQ(after.configuration(), 0x00);
  EXPECT_EQ(after.mode_control(), 0x28);
  // 8192 words of 0720h: the text screen, then the card's memory up to 16 KiB.
  EXPECT_EQ(rig.machine.screen.cell(79, 24), (pc::Cell{' ', 0x07}));
  // 8192 words are 16,384 bytes, up to 4000h. The low byte comes first in memory, so the blank is
  // at even offsets and the attribute 07h at odd ones.
  for (std::size_t i = pc::text_bytes; i < 0x4000; i += 2) {
    ASSERT_EQ(after.memory[i], 0x20) << i;
    ASSERT_EQ(after.memory[i + 1], 0x07) << i;
  }
  // The next 16 KiB still hold the zeros of the graphics fill, so the text fill did not run past
  // its count.
  EXPECT_TRUE(std::all_of(after.memory.begin() + 0x4000, after.memory.begin() + 0x8000,
                          [](auto b) { return b == 0; }));
}

}  // namespace
