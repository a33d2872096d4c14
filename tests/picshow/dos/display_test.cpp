// What the 16-bit viewer leaves in the virtual adapters' memory and colour registers when it waits for
// its key, against a model of the screen built straight from the picture's pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "pc/video/palette_registers.h"
#include "picshow/dos_viewer/dos_viewer.h"
#include "picshow/format/picture_file.h"
#include "picshow/shipped/shipped_picture.h"
#include "tests/picshow/dos/dos_harness.h"
#include "tests/picshow/dos/linux_viewer.h"
#include "tests/picshow/dos/viewer_file.h"

namespace picshow::dos {
namespace {

using pc::video::Configuration;

// A picture whose every pixel differs from its neighbours' in every plane, so that a shifted row,
// a swapped plane or a lost byte shows.
Picture pattern_picture(std::uint16_t width, std::uint16_t height, std::uint16_t planes) {
  Picture picture{
      .width = width, .height = height, .planes = planes, .palette = standard_palette(), .pixels = {}};
  const unsigned colours = planes == 8 ? 256 : 1u << planes;
  // The factors 7 and 13 are odd, so no value of a component repeats over the 256 entries. Entry
  // 1, for example, is 7, 254, 18.
  for (unsigned i = 0; i < 256; ++i) {
    picture.palette[i * 3] = static_cast<std::uint8_t>(i * 7);
    picture.palette[i * 3 + 1] = static_cast<std::uint8_t>(255 - i);
    picture.palette[i * 3 + 2] = static_cast<std::uint8_t>(i * 13 + 5);
  }
  picture.pixels.resize(std::size_t{width} * height);
  std::uint32_t state = 12345;
  for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
    state = state * 1103515245 + 12345;
    // Long runs on some rows and noise on others, so packing makes both runs and single bytes.
    const std::size_t row = i / width;
    // Rows 0, 3, 6 and so on hold runs of 37 equal pixels, a length that is no multiple of 8, so
    // values also change in the middle of a byte. The other rows take the generator's upper half,
    // because its low bits repeat in short cycles.
    const unsigned value = row % 3 == 0 ? static_cast<unsigned>((i % width) / 37) : state >> 16;
    picture.pixels[i] = static_cast<std::uint8_t>(value % colours);
  }
  return picture;
}

// The screen as the display table lays it out: mode, rows, bytes a row and where row r begins.
struct Screen {
  // 0 stands for Hercules graphics, which has no BIOS mode number; the test branches on it before
  // it looks for a graphics mode set.
  std::uint8_t mode;
  int rows;
  int line_bytes;
  int banks;  // consecutive rows 2000h apart
};

// Rows are dealt out to the banks in turn, and each bank keeps its own rows packed together. With
// the CGA's 2 banks, row 3 begins at 80 + 2000h = 2050h; with the Hercules' 4, row 5 begins at 90
// + 2000h = 205Ah. A single bank leaves row * line_bytes.
std::size_t row_address(const Screen& screen, int row) {
  return static_cast<std::size_t>(row / screen.banks) * screen.line_bytes +
         static_cast<std::size_t>(row % screen.banks) * 0x2000;
}

// The byte at `column` of plane `plane`'s line in row `row`: eight pixels, the leftmost in bit 7.
std::uint8_t plane_byte(const Picture& picture, int row, int column, int plane) {
  std::uint8_t byte = 0;
  for (int bit = 0; bit < 8; ++bit) {
    const int x = column * 8 + bit;
    // Pixels past the right edge count as 0: at width 101, column 12 covers pixels 96 to 103, and
    // its three low bits stay clear. Only x is checked, so the caller must keep `row` inside the
    // picture.
    const std::uint8_t pixel = x < picture.width ? picture.pixels[std::size_t(row) * picture.width + x] : 0;
    if ((pixel >> plane) & 1) byte |= static_cast<std::uint8_t>(0x80 >> bit);
  }
  return byte;
}

struct ExpectedMemory {
  std::array<std::vector<std::uint8_t>, 4> planes;  // planar modes; mode 13h's pixels in planes[0]
  std::vector<std::uint8_t> linear;                 // CGA or Hercules memory
};

// Starts from memory full of zeros and writes the part of the picture that fits, from its top left
// corner. Planes are modelled over their whole 64K, so a stray byte below the visible rows counts
// as a difference too.
ExpectedMemory expected_memory(const Picture& picture, const Screen& screen) {
  ExpectedMemory expected;
  const int rows = std::min<int>(picture.height, screen.rows);
  // Mode 13h is above 0Dh as well, so its branch must return before the planar one is reached.
  const bool planar_mode = screen.mode >= 0x0D;
  if (screen.mode == 0x13) {
    expected.planes[0].assign(64000, 0);
    const int columns = std::min<int>(picture.width, 320);
    for (int r = 0; r < rows; ++r)
      for (int x = 0; x < columns; ++x)
        expected.planes[0][row_address(screen, r) + x] = picture.pixels[std::size_t(r) * picture.width + x];
    return expected;
  }
  // Rounds up to whole bytes before cutting to the screen: 101 pixels take 13 bytes, while 1024
  // take 128 and are cut to 80.
  const int columns = std::min((picture.width + 7) / 8, screen.line_bytes);
  if (planar_mode) {
    for (auto& plane : expected.planes) plane.assign(0x10000, 0);
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < columns; ++c)
        for (int k = 0; k < 4; ++k) {
          // One-plane pictures are written through every plane: they show in colour 15.
          const int source_plane = picture.planes == 1 ? 0 : k;
          // Planes the picture lacks stay zero, so a two-plane picture must leave planes 2 and 3
          // clear.
          if (picture.planes != 1 && k >= picture.planes) continue;
          expected.planes[k][row_address(screen, r) + c] = plane_byte(picture, r, c, source_plane);
        }
    return expected;
  }
  expected.linear.assign(screen.mode == 6 ? 0x4000 : 0x8000, 0);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c)
      expected.linear[row_address(screen, r) + c] = plane_byte(picture, r, c, 0);
  return expected;
}

// `planes` describes the pixels and drives the model, while `planes_field` changes only what the
// header claims, so byte-a-pixel data can sit under a header that says 5.
struct DisplayCase {
  const char* name;
  Configuration configuration;
  const char* tail;
  Screen screen;
  std::uint16_t width;
  std::uint16_t height;
  std::uint16_t planes;
  bool packed = true;
  std::uint16_t planes_field = 0;  // written over the file's planes word when not 0
};

constexpr Screen cga_screen{6, 200, 80, 2};
constexpr Screen ega_screen{0x10, 350, 80, 1};
constexpr Screen vga_screen{0x12, 480, 80, 1};
constexpr Screen vga_256_screen{0x13, 200, 320, 1};
constexpr Screen hercules_screen{0, 348, 90, 4};

// The sizes fall inside, on and beyond the screens' edges. Stored, 640 by 480 in four planes is
// 153,600 bytes, and 400 by 210 at a byte a pixel is 84,000, so such data runs past one 64K
// segment. An empty tail leaves the choice of screen to the viewer.
const DisplayCase display_cases[] = {
    {"vga_four_planes", Configuration::vga, "", vga_screen, 640, 480, 4},
    {"vga_four_planes_stored_past_64k", Configuration::vga, "", vga_screen, 640, 480, 4, false},
    {"vga_two_planes", Configuration::vga, "", vga_screen, 200, 30, 2},
    {"vga_three_planes_odd_width", Configuration::vga, "", vga_screen, 101, 20, 3},
    {"vga_narrower", Configuration::vga, "", vga_screen, 320, 60, 4},
    {"vga_wider", Configuration::vga, "", vga_screen, 1024, 40, 4},
    {"vga_taller", Configuration::vga, "", vga_screen, 64, 700, 4},
    {"vga_one_plane", Configuration::vga, "/VGA", vga_screen, 640, 100, 1},
    {"vga_256_colours", Configuration::vga, "", vga_256_screen, 320, 200, 8},
    {"vga_256_colours_packed_past_64k", Configuration::vga, "", vga_256_screen, 320, 260, 8},
    {"vga_256_colours_stored_wider", Configuration::vga, "", vga_256_screen, 400, 210, 8, false},
    {"vga_256_colours_narrower", Configuration::vga, "", vga_256_screen, 100, 50, 8},
    // Any planes value above 4 is a byte a pixel, to the 8086 viewer as to the Linux one.
    {"vga_256_colours_as_5_planes", Configuration::vga, "", vga_256_screen, 330, 210, 8, true, 5},
    {"vga_256_colours_as_6_planes", Configuration::vga, "", vga_256_screen, 100, 50, 8, false, 6},
    {"vga_256_colours_as_7_planes", Configuration::vga, "", vga_256_screen, 100, 50, 8, true, 7},
    {"ega_four_planes_cut_at_350_rows", Configuration::ega, "", ega_screen, 640, 480, 4},
    {"ega_one_plane", Configuration::vga, "/EGA", ega_screen, 100, 20, 1},
    {"ega_stored_wider", Configuration::ega, "", ega_screen, 800, 30, 4, false},
    {"cga_one_plane", Configuration::cga, "/cga", cga_screen, 640, 200, 1},
    {"cga_one_plane_taller_and_wider", Configuration::vga, "/CGA", cga_screen, 800, 300, 1},
    {"cga_one_plane_narrower_stored", Configuration::cga, "/CGA", cga_screen, 77, 9, 1, false},
    {"hercules_one_plane", Configuration::hercules, "", hercules_screen, 720, 348, 1},
    {"hercules_one_plane_taller_and_wider", Configuration::hercules, "/HER", hercules_screen, 1000, 400, 1},
    {"hercules_one_plane_narrower_stored", Configuration::ega_mono_hercules, "", hercules_screen, 50, 7, 1,
     false},
};

// GoogleTest finds this by argument-dependent lookup and names the failing case with it; otherwise
// the parameter would be printed as raw bytes.
void PrintTo(const DisplayCase& c, std::ostream* out) {
  *out << c.name;
}

class ViewerDisplay : public testing::TestWithParam<DisplayCase> {};

// Both viewers run the same file on the same configuration. Their displays are compared with each
// other, then the 16-bit viewer's with the model, which also catches a mistake that the two
// viewers share.
TEST_P(ViewerDisplay, LeavesThePictureInTheAdaptersMemory) {
  const DisplayCase& c = GetParam();
  const Picture picture = pattern_picture(c.width, c.height, c.planes);
  std::vector<std::uint8_t> file = viewer_file(picture, c.packed);
  // The word goes in low byte first. `c.planes` stays 8, so the model and the colour checks still
  // expect a byte a pixel.
  if (c.planes_field != 0) {
    file[executable_header_bytes + 0x11] = static_cast<std::uint8_t>(c.planes_field);
    file[executable_header_bytes + 0x12] = static_cast<std::uint8_t>(c.planes_field >> 8);
  }
  DosHarness harness(c.configuration);
  // Enter, as character and scan code. It must be queued before the run, because the harness
  // reports a fault when a program waits for a key and none is there.
  harness.machine.keyboard.push({0x0D, 0x1C});
  const DosRun run = harness.run(file, c.tail);

  ASSERT_TRUE(run.ended) << run.fault;
  EXPECT_EQ(run.return_code, 0);
  EXPECT_EQ(run.printed, "");
  EXPECT_TRUE(harness.machine.keyboard.empty()) << "the key must not reach the DOS prompt";
  // The snapshot dates from the key wait; the mode set that follows it would already have cleared
  // the picture.
  ASSERT_TRUE(run.shown.has_value());
  const pc::video::Video& shown = *run.shown;

  const LinuxRun linux_run = run_linux_viewer(c.configuration, c.tail, file);
  EXPECT_EQ(linux_run.return_code, 0);
  ASSERT_TRUE(linux_run.shown.has_value());
  EXPECT_EQ(display_differences(shown, *linux_run.shown), "") << "against the Linux viewer";

  const ExpectedMemory expected = expected_memory(picture, c.screen);

  // The BIOS has no Hercules graphics mode, so the one mode set expected is 07h, monochrome text.
  // The return skips the colour checks, which concern the other adapters.
  if (c.screen.mode == 0) {
    EXPECT_TRUE(shown.hercules.graphics_shown());
    const auto& memory = shown.hercules.memory;
    EXPECT_TRUE(std::equal(expected.linear.begin(), expected.linear.end(), memory.begin()));
    EXPECT_EQ(run.modes_set, std::vector<std::uint8_t>{0x07});
    return;
  }
  ASSERT_FALSE(run.modes_set.empty());
  EXPECT_EQ(run.modes_set.front(), c.screen.mode);
  EXPECT_EQ(run.modes_set.back(), 0x03) << "text mode 3 at the end";
  if (c.screen.mode == 6) {
    EXPECT_TRUE(std::equal(expected.linear.begin(), expected.linear.end(), shown.cga_memory.begin()));
  } else if (c.screen.mode == 0x13) {
    // In mode 13h neighbouring pixels lie in different planes, so memory is read by pixel address
    // through chained_byte. Differences are counted and reported once instead of up to 64,000
    // times.
    int wrong = 0;
    for (std::size_t i = 0; i < expected.planes[0].size(); ++i)
      wrong += shown.planes.chained_byte(static_cast<std::uint16_t>(i)) != expected.planes[0][i];
    EXPECT_EQ(wrong, 0) << "pixels that differ";
  } else {
    for (int k = 0; k < 4; ++k) {
      int wrong = 0;
      for (std::size_t i = 0; i < expected.planes[k].size(); ++i)
        wrong += shown.planes.plane_byte(k, static_cast<std::uint16_t>(i)) != expected.planes[k][i];
      EXPECT_EQ(wrong, 0) << "bytes that differ in plane " << k;
    }
    EXPECT_EQ(shown.sequencer.map_mask(), 0x0F) << "every plane enabled again after the picture";
  }

  // The colours: 16-colour pictures on a VGA through DAC registers 0-15, all 256 for mode 13h; the
  // writer stores zeros for the entries beyond the picture's colours.
  const int colours = c.planes == 8 ? 256 : 1 << c.planes;
  // The DAC holds six bits a component, so the file's eight lose their low two: entry 1 of the
  // pattern, 7, 254, 18, becomes 1, 63, 4. In a two-plane picture entries 4 to 15 are expected to
  // be black.
  const auto six_bits = [&](int entry, int component) {
    return entry < colours ? static_cast<std::uint8_t>(picture.palette[entry * 3 + component] >> 2)
                           : std::uint8_t{0};
  };
  // Each palette register must hold its own number, so that pixel value i reaches DAC register i;
  // the BIOS default sends values 8 to 15 to registers 38h to 3Fh. EGA pictures of several planes
  // match no branch here and rely on the comparison with the Linux viewer.
  if (c.screen.mode == 0x12 && c.planes > 1) {
    for (int i = 0; i < 16; ++i) {
      EXPECT_EQ(shown.palette.values[i], i);
      EXPECT_EQ(shown.dac.colour(static_cast<std::uint8_t>(i)),
                (pc::video::DacColour{six_bits(i, 0), six_bits(i, 1), six_bits(i, 2)}))
          << "DAC register " << i;
    }
  } else if (c.screen.mode == 0x13) {
    // The mask is ANDed with each pixel value before the DAC lookup, so a clear bit would show
    // wrong colours even with every register right.
    EXPECT_EQ(shown.dac.pixel_mask(), 0xFF);
    for (int i = 0; i < 256; ++i)
      EXPECT_EQ(shown.dac.colour(static_cast<std::uint8_t>(i)),
                (pc::video::DacColour{six_bits(i, 0), six_bits(i, 1), six_bits(i, 2)}))
          << "DAC register " << i;
  } else if (c.planes == 1) {
    EXPECT_EQ(shown.palette.values, pc::video::default_palette_registers) << "no palette for one plane";
  }
}

INSTANTIATE_TEST_SUITE_P(EveryAdapter, ViewerDisplay, testing::ValuesIn(display_cases),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

// The picture that picshow carries, with the 16-bit viewer in it, shows as the Linux viewer shows it.
struct ShippedCase {
  const char* name;
  Configuration configuration;
  const char* tail;
  int return_code;
};

const ShippedCase shipped_cases[] = {
    {"vga", Configuration::vga, "", 0},
    {"ega", Configuration::ega, "", 0},
    {"ega_named_on_a_vga", Configuration::vga, "/EGA", 0},
    {"cga_refused", Configuration::vga, "/CGA", 2},
    {"hercules_refused", Configuration::hercules, "", 2},
};

void PrintTo(const ShippedCase& c, std::ostream* out) {
  *out << c.name;
}

class ViewerShippedPicture : public testing::TestWithParam<ShippedCase> {};

TEST_P(ViewerShippedPicture, ShowsAsTheLinuxViewerShowsIt) {
  const ShippedCase& c = GetParam();
  std::vector<std::uint8_t> file(shipped_picture().begin(), shipped_picture().end());
  const auto viewer = dos_viewer();
  // Puts dos_viewer()'s bytes around the shipped picture's header: those before
  // picture_header_offset and those from viewer_offset on are replaced, and what lies between
  // stays the picture's own. Both viewers then read this file.
  std::copy_n(viewer.begin(), picture_header_offset, file.begin() + executable_header_bytes);
  std::copy(viewer.begin() + viewer_offset, viewer.end(),
            file.begin() + executable_header_bytes + viewer_offset);

  DosHarness harness(c.configuration);
  harness.machine.keyboard.push({0x0D, 0x1C});
  const DosRun run = harness.run(file, c.tail);
  ASSERT_TRUE(run.ended) << run.fault;
  const LinuxRun linux_run = run_linux_viewer(c.configuration, c.tail, file);
  EXPECT_EQ(run.return_code, c.return_code);
  EXPECT_EQ(linux_run.return_code, c.return_code);
  EXPECT_EQ(run.printed, linux_run.printed);
  // Both assertions stop the test on a mismatch, so testing one snapshot below is enough to
  // dereference the two.
  ASSERT_EQ(run.shown.has_value(), c.return_code == 0);
  ASSERT_EQ(linux_run.shown.has_value(), c.return_code == 0);
  if (run.shown) {
    EXPECT_EQ(display_differences(*run.shown, *linux_run.shown), "");
    // The first mode is 12h on a VGA with an empty tail, and 10h on an EGA or when /EGA asks for
    // it.
    EXPECT_EQ(run.modes_set.front(), c.configuration == Configuration::vga && c.tail[0] == 0 ? 0x12 : 0x10);
  }
}

INSTANTIATE_TEST_SUITE_P(Adapters, ViewerShippedPicture, testing::ValuesIn(shipped_cases),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

// The EGA's palette registers take two bits a component, at the thresholds 52, 120 and 188.
TEST(ViewerEgaPalette, MapsEachComponentToItsTwoBits) {
  struct Entry {
    std::array<std::uint8_t, 3> rgb;
    std::uint8_t value;
  };
  // A component's level is 0 below 52, then 1, 2 and 3 from each threshold on. The level's high
  // bit goes to bit 2, 1 or 0 for red, green or blue, its low bit to bit 5, 4 or 3. So {120, 187,
  // 188} has levels 2, 2, 3 and gives 04h + 02h + 09h = 0Fh.
  const Entry entries[] = {
      {{0, 85, 170}, 0x11},   {{255, 0, 0}, 0x24},   {{51, 52, 119}, 0x18},   {{120, 187, 188}, 0x0F},
      {{170, 170, 0}, 0x06},  {{85, 85, 85}, 0x38},  {{255, 255, 255}, 0x3F}, {{0, 0, 0}, 0x00},
      {{119, 120, 51}, 0x22}, {{188, 0, 255}, 0x2D}, {{187, 255, 52}, 0x1E},  {{52, 51, 188}, 0x29},
      {{0, 0, 120}, 0x01},    {{0, 119, 0}, 0x10},   {{200, 100, 50}, 0x34},  {{60, 130, 250}, 0x2B},
  };
  Picture picture = pattern_picture(16, 4, 4);
  // The 16 entries fill the colours of a four-plane picture, and must be in the palette before
  // viewer_file builds the file from it.
  for (int i = 0; i < 16; ++i)
    std::copy(entries[i].rgb.begin(), entries[i].rgb.end(), picture.palette.begin() + i * 3);
  DosHarness harness(Configuration::ega);
  harness.machine.keyboard.push({0x20, 0x39});
  const DosRun run = harness.run(viewer_file(picture), "");
  ASSERT_TRUE(run.ended) << run.fault;
  ASSERT_TRUE(run.shown.has_value());
  for (int i = 0; i < 16; ++i) EXPECT_EQ(run.shown->palette.values[i], entries[i].value) << "register " << i;
}

// The viewer reads the data where its own layout puts it, whatever the header's fields that it does
// not use say.
TEST(ViewerDataOffset, IgnoresTheHeadersDataOffsetAndMarks) {
  const Picture picture = pattern_picture(640, 48, 4);
  const auto file = viewer_file(picture);
  auto changed = file;
  put_header_word(changed, 0x09, 0x2000);
  put_header_word(changed, 0x03, 0x1234);
  put_header_word(changed, 0x05, 7);
  put_header_word(changed, 0x07, 0);
  changed[64 + 0x1D] = 'X';

  std::vector<pc::video::Video> shown;
  // Each file gets a harness of its own, so the second run cannot pass on what the first left in
  // display memory.
  for (const auto* f : std::array<const std::vector<std::uint8_t>*, 2>{&file, &changed}) {
    DosHarness harness(Configuration::vga);
    harness.machine.keyboard.push({0x0D, 0x1C});
    const DosRun run = harness.run(*f, "");
    ASSERT_TRUE(run.ended) << run.fault;
    ASSERT_TRUE(run.shown.has_value());
    shown.push_back(*run.shown);
  }
  for (int k = 0; k < 4; ++k)
    for (std::uint32_t i = 0; i < 0x10000; ++i)
      ASSERT_EQ(shown[0].planes.plane_byte(k, static_cast<std::uint16_t>(i)),
                shown[1].planes.plane_byte(k, static_cast<std::uint16_t>(i)));
}

// Runs as the run-length scheme has them at their edges, in a one-plane picture of two-byte rows.
TEST(ViewerPackedData, CutsRunsAtTheLineEndAndSkipsEmptyRuns) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> data;
    std::array<std::uint8_t, 6> rows;  // three rows of two bytes
  };
  // A byte with its top two bits set holds a count in its low six, and the next byte is the value.
  // C5h 11h asks for five bytes, but the row takes two and the rest is dropped, so 22h begins the
  // next row. C0h 55h produces nothing, yet both bytes are consumed. C7h as a value would read as
  // a count, so it needs C1h in front.
  const Case cases[] = {
      {"run of one for a high byte",
       {0xC1, 0xC7, 0x05, 0x01, 0x02, 0xC1, 0xFF, 0x00},
       {0xC7, 0x05, 0x01, 0x02, 0xFF, 0x00}},
      {"run across the line end is cut",
       {0xC5, 0x11, 0x22, 0x33, 0xC2, 0x44},
       {0x11, 0x11, 0x22, 0x33, 0x44, 0x44}},
      {"run of 63 cut to the line",
       {0xFF, 0x66, 0x77, 0x88, 0x99, 0xAA},
       {0x66, 0x66, 0x77, 0x88, 0x99, 0xAA}},
      {"empty run produces nothing",
       {0xC0, 0x55, 0x12, 0x34, 0xC0, 0x99, 0xC2, 0x56, 0x9A, 0xBC},
       {0x12, 0x34, 0x56, 0x56, 0x9A, 0xBC}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Picture picture{.width = 16, .height = 3, .planes = 1, .palette = standard_palette(), .pixels = {}};
    picture.pixels.assign(16 * 3, 0);
    const auto file = with_data(viewer_file(picture), c.data);
    DosHarness harness(Configuration::cga);
    harness.machine.keyboard.push({0x0D, 0x1C});
    const DosRun run = harness.run(file, "/CGA");
    ASSERT_TRUE(run.ended) << run.fault;
    ASSERT_TRUE(run.shown.has_value());
    const auto& memory = run.shown->cga_memory;
    // On the CGA the three rows begin at 0, 2000h and 80: row 1 lies in the second bank, and row 2
    // is back in the first, one line further on.
    const std::array<std::uint8_t, 6> shown = {memory[0],      memory[1],  memory[0x2000],
                                               memory[0x2001], memory[80], memory[81]};
    EXPECT_EQ(shown, c.rows);
  }
}

}  // namespace
}  // namespace picshow::dos
