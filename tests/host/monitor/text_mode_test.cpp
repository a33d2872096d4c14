// The text screen as a VGA draws it: every pixel of every cell against the font memory's bits, the ninth
// column's rule, colours through the palette registers and the DAC, blink, the cursor's scan lines and
// the monochrome renditions.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/common/font_file.h"
#include "host/monitor/cursor_lines.h"
#include "host/monitor/monitor.h"
#include "pc/cursor_shape.h"
#include "pc/video/video_bios.h"
#include "tests/host/monitor/monitor_rig.h"

namespace {

using monitor_test::cell_pixel;
using monitor_test::MonitorRig;
using pc::Rgb;

// The first flag is for characters, the second for the cursor.
constexpr host::BlinkPhase all_shown{true, true};
constexpr host::BlinkPhase characters_hidden{false, true};
constexpr host::BlinkPhase cursor_hidden{true, false};

// The VGA's standard colours as its documentation gives them.
constexpr Rgb black{0x00, 0x00, 0x00};
constexpr Rgb blue{0x00, 0x00, 0xAA};
// Colour 6, whose green is half as strong as its place in the palette suggests.
constexpr Rgb brown{0xAA, 0x55, 0x00};
constexpr Rgb light_grey{0xAA, 0xAA, 0xAA};
constexpr Rgb yellow{0xFF, 0xFF, 0x55};
constexpr Rgb white{0xFF, 0xFF, 0xFF};

// Takes the rig in as a base, so tests use machine directly and get a new one each. The cursor is
// hidden at the start because it would cover dots of the cell it stands on; tests about the cursor
// set their own shape.
struct TextScreenTest : testing::Test, MonitorRig {
  TextScreenTest() {
    monitor_test::load_test_font(machine.font);
    machine.screen.cursor_shape = pc::hidden_cursor_shape;
  }
  host::MonitorPicture draw(host::BlinkPhase phase = all_shown) { return host::draw_monitor(machine, phase); }
};

// Attributes step by 3, which has no factor in common with 128, so all 128 values without bit 7
// occur among the cells.
TEST_F(TextScreenTest, EveryCellShowsItsFontPatternInItsAttributesColours) {
  // Every code and every attribute without blink, all 2000 cells and their 9 x 16 dots.
  for (int i = 0; i < pc::text_columns * pc::text_rows; ++i)
    machine.screen.set_cell(i % pc::text_columns, i / pc::text_columns,
                            {static_cast<std::uint8_t>(i % 256), static_cast<std::uint8_t>((i * 3) % 128)});
  const host::MonitorPicture picture = draw();
  ASSERT_EQ(picture.width, 720);
  ASSERT_EQ(picture.height, 400);
  for (int i = 0; i < pc::text_columns * pc::text_rows; ++i) {
    const int code = i % 256;
    const int attribute = (i * 3) % 128;
    const Rgb foreground = pc::vga_colours[static_cast<std::size_t>(attribute & 0x0F)];
    // Bit 7 is clear here, so the shift leaves a background of 0 to 7.
    const Rgb background = pc::vga_colours[static_cast<std::size_t>(attribute >> 4)];
    for (int line = 0; line < 16; ++line) {
      const std::uint8_t bits = monitor_test::test_pattern(code, line);
      for (int dot = 0; dot < 9; ++dot) {
        // Dots 0 to 7 are the pattern's bits from bit 7 down. Dot 8 has no bit of its own: for
        // codes C0h to DFh it repeats bit 0, and elsewhere it shows the background.
        const bool lit =
            dot < 8 ? ((bits >> (7 - dot)) & 1) != 0 : code >= 0xC0 && code <= 0xDF && (bits & 1) != 0;
        // An ASSERT, so that a fault stops at the first wrong dot instead of reporting up to
        // 288000 of them.
        ASSERT_EQ(cell_pixel(picture, i % 80, i / 80, dot, line), lit ? foreground : background)
            << "cell " << i << " code " << code << " line " << line << " dot " << dot;
      }
    }
  }
}

// The cases sit on both sides of the range's ends, BFh and C0h, DFh and E0h. B3h is a line-drawing
// character too, but lies outside the range and keeps its gap.
TEST_F(TextScreenTest, OnlyTheLineDrawingCodesRepeatTheirEighthColumn) {
  const struct {
    std::uint8_t code;
    bool ninth_lit;
  } cases[] = {{0xB3, false}, {0xBF, false}, {0xC0, true},  {0xC4, true},  {0xCD, true},
               {0xDB, true},  {0xDF, true},  {0xE0, false}, {0x41, false}, {0x00, false}};
  const std::array<std::uint8_t, 16> full_block = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                   0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  for (const auto& c : cases) {
    // With a full block the eighth column is lit on every line, so the ninth shows the rule alone.
    machine.font.load_user_patterns(c.code, 1, 16, full_block);
    machine.screen.set_cell(0, 0, {c.code, 0x07});
    const host::MonitorPicture picture = draw();
    for (int line = 0; line < 16; ++line) {
      EXPECT_EQ(cell_pixel(picture, 0, 0, 7, line), light_grey) << int{c.code};
      EXPECT_EQ(cell_pixel(picture, 0, 0, 8, line), c.ninth_lit ? light_grey : black) << int{c.code};
    }
  }
}

TEST_F(TextScreenTest, TheConsoleFontsHorizontalLinesJoinAndItsVerticalOnesDoNot) {
  std::string error;
  const auto font = host::load_font_file("", error);
  // The test is about real glyphs, so without a font to load it is skipped.
  if (!font) GTEST_SKIP() << error;
  machine.font = *font;
  // Code page 866: C4h the single horizontal line, B3h the vertical one, CDh the double horizontal.
  for (int column = 0; column < 10; ++column) {
    machine.screen.set_cell(column, 0, {0xC4, 0x07});
    machine.screen.set_cell(column, 1, {0xCD, 0x07});
    machine.screen.set_cell(column, 2, {0xB3, 0x07});
  }
  const host::MonitorPicture picture = draw();
  for (const int row : {0, 1}) {
    int lit_lines = 0;
    for (int line = 0; line < 16; ++line) {
      int lit = 0;
      // Ten cells of 9 dots make 90. A line broken in the ninth columns would count 80, which is
      // neither empty nor full.
      for (int x = 0; x < 90; ++x) lit += monitor_test::pixel(picture, x, row * 16 + line) == light_grey;
      EXPECT_TRUE(lit == 0 || lit == 90) << "row " << row << " line " << line << ": " << lit;
      lit_lines += lit == 90;
    }
    // The single line is one scan line thick in this font, and the double one has two.
    EXPECT_EQ(lit_lines, row == 0 ? 1 : 2);
  }
  for (int column = 0; column < 10; ++column)
    for (int line = 0; line < 16; ++line) EXPECT_EQ(cell_pixel(picture, column, 2, 8, line), black);
}

TEST_F(TextScreenTest, ARedefinedCharacterShowsItsNewPatternAtTheNextFrame) {
  // A cockroach's head, code 02h, as the prank loads it through interrupt 10h function 1100h.
  const std::array<std::uint8_t, 16> head = {0x81, 0x81, 0x42, 0x42, 0x7E, 0x3C, 0x3C, 0x66,
                                             0x5A, 0x5A, 0xDB, 0x3C, 0xBD, 0xFF, 0xFF, 0xFF};
  machine.screen.set_cell(40, 12, {0x02, 0x16});  // brown on blue
  const host::MonitorPicture before = draw();
  // Goes through the BIOS routine, not straight to the font. Nothing else is called before the
  // next drawing, which must already show the new shape.
  pc::video::load_user_patterns(machine, 0x02, 1, 16, head);
  const host::MonitorPicture after = draw();
  EXPECT_NE(before, after);
  for (int line = 0; line < 16; ++line)
    for (int dot = 0; dot < 9; ++dot) {
      // Code 02h is outside C0h to DFh, so the ninth dot stays blue even on the lines of FFh.
      const bool lit = dot < 8 && ((head[static_cast<std::size_t>(line)] >> (7 - dot)) & 1) != 0;
      EXPECT_EQ(cell_pixel(after, 40, 12, dot, line), lit ? brown : blue) << line << "," << dot;
    }
}

// A full block in colour 1 on colour 0, drawn after `change`.
struct ColourCase {
  const char* what;
  pc::video::Configuration configuration;
  // A plain function pointer, so the table's lambdas cannot capture anything.
  void (*change)(pc::Machine&);
  // What attribute number 1 shows after the change; colour_0 is the same for number 0.
  Rgb colour_1;
  Rgb colour_0;
};

// The DAC's 6-bit components widen to 8 by repeating their top bits: 21 becomes 84 + 1 = 55h and
// 42 becomes 168 + 2 = AAh. On the EGA a primary bit adds AAh and a secondary one 55h, so 24h
// gives a red of FFh, and 10h alone gives a green of 55h.
const ColourCase colour_cases[] = {
    {"VGA as set", pc::video::Configuration::vga, [](pc::Machine&) {}, blue, black},
    // Palette register 1 to 3Fh: DAC register 3Fh, white as the mode set loads it.
    {"VGA palette register", pc::video::Configuration::vga,
     [](pc::Machine& m) { pc::video::set_palette_register(m, 1, 0x3F); }, white, black},
    // DAC register 1 through its ports: 6 bits a component, 63 is full.
    {"VGA DAC by its ports",
     pc::video::Configuration::vga,
     [](pc::Machine& m) {
       m.out(pc::Port::dac_write_index, 1);
       for (const int component : {63, 0, 21})
         m.out(pc::Port::dac_data, static_cast<std::uint8_t>(component));
     },
     {0xFF, 0x00, 0x55},
     black},
    {"VGA DAC by the BIOS",
     pc::video::Configuration::vga,
     [](pc::Machine& m) {
       pc::video::set_dac_register(m, 0, {0, 42, 0});
     },
     blue,
     {0x00, 0xAA, 0x00}},
    // The pixel mask 0Eh makes colour 1 index DAC register 0.
    {"VGA pixel mask", pc::video::Configuration::vga,
     [](pc::Machine& m) { m.out(pc::Port::dac_pixel_mask, 0x0E); }, black, black},
    // An EGA's palette bits drive the monitor: 24h is red with secondary red.
    {"EGA palette register",
     pc::video::Configuration::ega,
     [](pc::Machine& m) { pc::video::set_palette_register(m, 1, 0x24); },
     {0xFF, 0x00, 0x00},
     black},
    {"EGA secondary green",
     pc::video::Configuration::ega,
     [](pc::Machine& m) { pc::video::set_palette_register(m, 0, 0x10); },
     blue,
     {0x00, 0x55, 0x00}},
    {"CGA colours", pc::video::Configuration::cga, [](pc::Machine&) {}, blue, black},
};

// One machine serves all the cases, so setting the configuration must also bring back the default
// colours. The case that sets DAC register 0 expects plain blue for colour 1, although the case
// before it loaded register 1 with another colour.
TEST_F(TextScreenTest, ColoursGoThroughThePaletteRegistersAndTheDac) {
  for (const ColourCase& c : colour_cases) {
    SCOPED_TRACE(c.what);
    machine.set_video_configuration(c.configuration);
    // Cursor, patterns and cells are set after the configuration, so nothing it resets can undo
    // them.
    machine.screen.cursor_shape = pc::hidden_cursor_shape;
    machine.font.load_user_patterns(0xDB, 1, 16, std::vector<std::uint8_t>(16, 0xFF));
    machine.font.load_user_patterns(0x00, 1, 16, std::vector<std::uint8_t>(16, 0x00));
    // Both colours as foregrounds and as backgrounds.
    machine.screen.set_cell(0, 0, {0xDB, 0x01});
    // Attribute 10h is colour 0 on colour 1, so the full block shows colour 0.
    machine.screen.set_cell(1, 0, {0xDB, 0x10});
    // The blank lets the background through, here colour 1; the cell after it shows colour 0 the
    // same way.
    machine.screen.set_cell(2, 0, {0x00, 0x10});
    machine.screen.set_cell(3, 0, {0x00, 0x01});
    // Comes last before drawing, so that its changes are what the picture shows.
    c.change(machine);
    const host::MonitorPicture picture = draw();
    EXPECT_EQ(cell_pixel(picture, 0, 0, 3, 5), c.colour_1);
    EXPECT_EQ(cell_pixel(picture, 1, 0, 3, 5), c.colour_0);
    // The ninth dot of the last line, which for code 00h is plain background.
    EXPECT_EQ(cell_pixel(picture, 2, 0, 8, 15), c.colour_1);
    EXPECT_EQ(cell_pixel(picture, 3, 0, 0, 0), c.colour_0);
  }
}

// The expected colours are what the attribute means with bit 7 taken as blink: 9Eh is Eh on 1, and
// F0h is 0 on 7.
TEST_F(TextScreenTest, BlinkingCellsLoseTheirCharactersInTheHiddenPhaseOnly) {
  const struct {
    std::uint8_t attribute;
    host::BlinkPhase phase;
    bool character_shown;
    Rgb foreground;
    Rgb background;
  } cases[] = {
      {0x9E, all_shown, true, yellow, blue},
      {0x9E, characters_hidden, false, yellow, blue},  // bit 7 blinks: the background stays 1, not 9
      {0x1E, characters_hidden, true, yellow, blue},
      {0x9E, cursor_hidden, true, yellow, blue},
      {0xF0, characters_hidden, false, black, light_grey},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << int{c.attribute} << " " << c.phase.characters_shown);
    machine.screen.set_cell(3, 4, {0x41, c.attribute});
    const host::MonitorPicture picture = draw(c.phase);
    // Only the eight dots of the pattern are compared, not the ninth column.
    for (int line = 0; line < 16; ++line)
      for (int dot = 0; dot < 8; ++dot) {
        // A hidden character lights no dot, so the whole cell is expected in its background.
        const bool lit =
            c.character_shown && ((monitor_test::test_pattern(0x41, line) >> (7 - dot)) & 1) != 0;
        ASSERT_EQ(cell_pixel(picture, 3, 4, dot, line), lit ? c.foreground : c.background)
            << line << "," << dot;
      }
  }
}

TEST(MonochromeText, TheRenditionsOfMode7) {
  const std::array<std::uint8_t, 16> full_block = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                   0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  const std::array<std::uint8_t, 16> blank{};
  // Mode 7 turns attributes into renditions, not colours: 01h underlines, adding 8 makes it
  // bright, and 70h is reverse. 81h is 01h with the blink bit and still underlines. A block in 70h
  // has black dots, while its ninth column stays light grey.
  const struct {
    std::uint8_t attribute;
    bool block;  // a full block or a blank
    Rgb dots;    // what its eighth column shows on line 5
    Rgb last_line_ninth_dot;
  } cases[] = {
      {0x07, true, light_grey, black},       {0x0F, true, white, black},      {0x07, false, black, black},
      {0x01, false, black, light_grey},  // underlined: the last line, 9 dots
      {0x09, false, black, white},           {0x11, false, black, black},      // only on background 0
      {0x81, false, black, light_grey},      {0x70, true, black, light_grey},  // reverse
      {0x70, false, light_grey, light_grey}, {0x00, true, black, black},       // nothing shows
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << int{c.attribute} << " block " << c.block);
    // A new rig for each case, so no earlier cell or pattern is left over.
    MonitorRig rig;
    rig.machine.set_video_configuration(pc::video::Configuration::vga_mono);
    // The configuration alone must bring the machine into mode 7; the cases mean nothing in a
    // colour mode.
    ASSERT_EQ(rig.machine.screen.video_mode, 0x07);
    rig.machine.screen.cursor_shape = pc::hidden_cursor_shape;
    rig.machine.font.load_user_patterns(0x41, 1, 16, c.block ? full_block : blank);
    rig.machine.screen.set_cell(2, 2, {0x41, c.attribute});
    const host::MonitorPicture picture = host::draw_monitor(rig.machine, all_shown);
    ASSERT_EQ(picture.width, 720);
    ASSERT_EQ(picture.height, 400);
    EXPECT_EQ(cell_pixel(picture, 2, 2, 7, 5), c.dots);
    EXPECT_EQ(cell_pixel(picture, 2, 2, 8, 15), c.last_line_ninth_dot);
  }
}

// Attribute 87h is normal text with bit 7 set, drawn in the phase that hides characters. With
// blink enabled the block disappears and the dot is black; with it disabled bit 7 no longer hides
// anything. screen_blinks must agree with the picture.
TEST(MonochromeText, AHerculesCardWithBlinkOffShowsBlinkingCellsSteadily) {
  const std::array<std::uint8_t, 16> full_block = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                   0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  for (const bool blink : {true, false}) {
    MonitorRig rig;
    rig.machine.set_video_configuration(pc::video::Configuration::hercules);
    rig.machine.screen.cursor_shape = pc::hidden_cursor_shape;
    rig.machine.font.load_user_patterns(0x41, 1, 16, full_block);
    rig.machine.screen.set_cell(0, 0, {0x41, 0x87});
    // Port 3B8h: text, video on, and bit 5 for blink.
    rig.machine.out(pc::Port::hercules_mode_control, blink ? 0x28 : 0x08);
    EXPECT_EQ(cell_pixel(host::draw_monitor(rig.machine, characters_hidden), 0, 0, 3, 3),
              blink ? black : light_grey);
    EXPECT_EQ(host::screen_blinks(rig.machine), blink);
  }
}

// The cursor ------------------------------------------------------------------------------------------

TEST(CursorLines, TheVgaBiosCarriesShapesOf8LineCellsInto16Lines) {
  // A shape is a first and a last scan line, and nullopt means that no cursor is drawn. Plain
  // doubling does not give these results: 4-7 does become 8-15, but 6-7 becomes 13-14 instead of
  // 12-15, which keeps the last line free, and 0-3 is not scaled at all. An end of 1Fh, 31, is cut
  // to 15.
  const struct {
    pc::CursorShape shape;
    std::optional<host::CursorLines> lines;
  } cases[] = {
      {{6, 7}, host::CursorLines{13, 14}},    // the colour modes' underline
      {{11, 12}, host::CursorLines{13, 14}},  // mode 7's
      {{0, 7}, host::CursorLines{0, 15}},     // a block
      {{4, 7}, host::CursorLines{8, 15}},     // the lower half
      {{7, 7}, host::CursorLines{14, 14}},
      {{0, 3}, host::CursorLines{0, 3}},  // short ones near the top stay
      {{0, 0}, host::CursorLines{0, 0}},
      {{7, 6}, host::CursorLines{6, 15}},
      {{5, 0}, std::nullopt},        // start below the end: none
      {{0x20, 0x00}, std::nullopt},  // bit 5: off
      {{0x2F, 0x0F}, std::nullopt},
      {{0x40 | 12, 15}, host::CursorLines{12, 15}},  // the CRTC's own values pass
      {{0x40 | 3, 0x1F}, host::CursorLines{3, 15}},  // and are cut at the cell's end
  };
  for (const auto& c : cases)
    EXPECT_EQ(host::cursor_lines(c.shape, 16), c.lines) << int{c.shape.start} << "-" << int{c.shape.end};
}

// The cursor and the character blink separately, so four phases are drawn. When the character is
// hidden the cursor still shows in yellow, the cell's foreground.
TEST_F(TextScreenTest, TheCursorFillsItsLinesAcrossTheCellInTheCellsForeground) {
  machine.screen.set_cell(5, 3, {0x41, 0x9E});  // blinking yellow on blue
  // Makes the neighbour an empty cell on black, so a cursor running over its edge would show there
  // in grey.
  machine.font.load_user_patterns(0x00, 1, 16, std::vector<std::uint8_t>(16, 0x00));
  machine.screen.set_cell(6, 3, {0x00, 0x07});
  machine.screen.cursor_column = 5;
  machine.screen.cursor_row = 3;
  machine.screen.cursor_shape = pc::normal_cursor_shape(machine.screen.video_mode);
  const struct {
    host::BlinkPhase phase;
    bool cursor;
    bool character;
  } cases[] = {{all_shown, true, true},
               {cursor_hidden, false, true},
               {characters_hidden, true, false},
               {{false, false}, false, false}};
  for (const auto& c : cases) {
    const host::MonitorPicture picture = draw(c.phase);
    for (int line = 0; line < 16; ++line)
      for (int dot = 0; dot < 9; ++dot) {
        const std::uint8_t bits = monitor_test::test_pattern(0x41, line);
        // 41h does not repeat its eighth column, so only the cursor can light the ninth dot.
        const bool glyph = c.character && dot < 8 && ((bits >> (7 - dot)) & 1) != 0;
        const bool on_cursor = c.cursor && (line == 13 || line == 14);
        ASSERT_EQ(cell_pixel(picture, 5, 3, dot, line), glyph || on_cursor ? yellow : blue)
            << c.phase.characters_shown << c.phase.cursor_shown << " " << line << "," << dot;
      }
    // The cursor's neighbours are untouched.
    EXPECT_EQ(cell_pixel(picture, 6, 3, 0, 13), black);
  }
}

// screen_blinks has to tell whether the phases would look different, not merely whether bit 7 is
// set. A blank has no dots to hide, and 91h is colour 1 on colour 1, so neither counts.
TEST_F(TextScreenTest, WhatBlinksOnTheScreen) {
  const struct {
    const char* what;
    pc::Cell cell;
    bool cursor;
    bool blinks;
  } cases[] = {
      {"a steady screen", {0x41, 0x1E}, false, false},
      {"a visible cursor", {0x41, 0x1E}, true, true},
      {"a blinking letter", {0x41, 0x9E}, false, true},
      {"a blinking blank", {0x00, 0x9E}, false, false},
      {"a blinking letter in its background colour", {0x41, 0x91}, false, false},
  };
  machine.font.load_user_patterns(0x00, 1, 16, std::vector<std::uint8_t>(16, 0x00));
  for (const auto& c : cases) {
    machine.screen.set_cell(10, 10, c.cell);
    machine.screen.cursor_shape = c.cursor ? pc::CursorShape{6, 7} : pc::hidden_cursor_shape;
    EXPECT_EQ(host::screen_blinks(machine), c.blinks) << c.what;
  }
  // The shape is set again after the mode change, so the answer must come from the mode and not
  // from a hidden cursor.
  machine.set_video_mode(0x12);
  machine.screen.cursor_shape = pc::CursorShape{6, 7};
  EXPECT_FALSE(host::screen_blinks(machine)) << "a graphics mode";
}

// Cells from elsewhere ----------------------------------------------------------------------------------

TEST(TextCells, CellsOfAnyColourAndSizeAreDrawnAsGiven) {
  // These cells come with their own glyphs and colours and need no machine, so the colours used
  // are ones outside the standard palette.
  host::MonitorCell cell;
  cell.glyph = {0x80, 0x01};
  cell.foreground = {0x12, 0x34, 0x56};
  cell.background = {0xFE, 0xDC, 0xBA};
  host::MonitorCell line_cell = cell;
  line_cell.ninth_column_repeats = true;
  host::MonitorCell underlined = cell;
  underlined.underline = true;
  const std::vector<host::MonitorCell> cells = {cell, line_cell, underlined};
  const host::MonitorPicture picture = host::draw_text_cells(cells, 3, 1, host::CellCursor{2, 0, 0, 0});
  ASSERT_EQ(picture.width, 27);
  ASSERT_EQ(picture.height, 16);
  EXPECT_EQ(cell_pixel(picture, 0, 0, 0, 0), cell.foreground);
  EXPECT_EQ(cell_pixel(picture, 0, 0, 1, 0), cell.background);
  EXPECT_EQ(cell_pixel(picture, 0, 0, 7, 1), cell.foreground);
  EXPECT_EQ(cell_pixel(picture, 0, 0, 8, 1), cell.background);
  EXPECT_EQ(cell_pixel(picture, 1, 0, 8, 1), cell.foreground);  // repeats its eighth
  EXPECT_EQ(cell_pixel(picture, 1, 0, 8, 0), cell.background);
  // The underline and the cursor reach across nine dots, although this cell does not repeat its
  // eighth column.
  for (int dot = 0; dot < 9; ++dot) {
    EXPECT_EQ(cell_pixel(picture, 2, 0, dot, 15), cell.foreground);  // the underline
    EXPECT_EQ(cell_pixel(picture, 2, 0, dot, 0), cell.foreground);   // the cursor on line 0
    EXPECT_EQ(cell_pixel(picture, 0, 0, dot, 15), cell.background);
  }
  // Fewer cells than the grid: the rest is black; a cursor outside is not drawn.
  const host::MonitorPicture short_picture =
      host::draw_text_cells(cells, 2, 2, host::CellCursor{5, 5, 0, 15});
  EXPECT_EQ(cell_pixel(short_picture, 0, 1, 0, 0), cell.foreground);  // the third cell starts row 1
  // Three cells fill three of the four places, and this is the fourth.
  EXPECT_EQ(cell_pixel(short_picture, 1, 1, 0, 0), black);
}

}  // namespace
