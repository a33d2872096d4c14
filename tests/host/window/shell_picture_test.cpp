// The shell's screen as the window draws it: the shell's characters from the console font's Unicode
// glyphs (a replacement for the ones it lacks) in their exact colours, and the resident routine's cells
// from font memory in the attribute's VGA colour over the shell's own background, until the routine
// puts the word back.
#include "host/window/shell_picture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "host/pty/shell_screen.h"
#include "pc/machine.h"
#include "pc/virtual_clock.h"

namespace host {
namespace {

constexpr UnicodeGlyphs::Glyph glyph_a = {0x18, 0x3C, 0x66, 0x66, 0x7E, 0x66, 0x66, 0x66};
constexpr UnicodeGlyphs::Glyph glyph_euro = {0, 0x3C, 0x60, 0xF8, 0x60, 0xF8, 0x60, 0x3C};
constexpr UnicodeGlyphs::Glyph glyph_question = {0, 0x3C, 0x66, 0x0C, 0x18, 0x18, 0, 0x18};
constexpr UnicodeGlyphs::Glyph glyph_roach = {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81,
                                              0xFF, 0,    0xFF, 0,    0xFF, 0,    0xFF, 0x01};

constexpr pc::Rgb light_grey{0xAA, 0xAA, 0xAA};
constexpr pc::Rgb black{0, 0, 0};
constexpr pc::Rgb brown{0xAA, 0x55, 0x00};  // VGA colour 6
constexpr pc::Rgb shell_background{10, 20, 30};

pc::Rgb pixel(const MonitorPicture& picture, int x, int y) {
  const std::size_t at = (static_cast<std::size_t>(y) * picture.width + x) * 3;
  return {picture.rgb[at], picture.rgb[at + 1], picture.rgb[at + 2]};
}

// Every pixel of the cell at (column, 0) against the glyph: 8 dots and a blank ninth column.
void expect_cell(const MonitorPicture& picture, int column, const UnicodeGlyphs::Glyph& glyph, pc::Rgb ink,
                 pc::Rgb paper, const char* what) {
  for (int line = 0; line < cell_height_px; ++line)
    for (int dot = 0; dot < cell_width_px; ++dot) {
      const bool lit = dot < 8 && ((glyph[static_cast<std::size_t>(line)] >> (7 - dot)) & 1) != 0;
      ASSERT_EQ(pixel(picture, column * cell_width_px + dot, line), lit ? ink : paper)
          << what << ": line " << line << ", dot " << dot;
    }
}

struct ShellPictureTest : testing::Test {
  pc::VirtualClock clock;
  pc::Machine machine{clock};
  std::unique_ptr<ShellScreen> shell;
  ScreenMirror mirror;
  UnicodeGlyphs glyphs;

  void SetUp() override {
    std::string error;
    shell = ShellScreen::create(pc::text_columns, pc::text_rows, error);
    ASSERT_NE(shell, nullptr) << error;
    glyphs.glyphs = {{U'A', glyph_a}, {U'€', glyph_euro}, {U'?', glyph_question}};
    // A, then the euro sign (not in code page 866) and a snowman, which the font has not.
    shell->feed("\x1B[48;2;10;20;30mA\x1B[0m\xE2\x82\xAC\xE2\x98\x83");
    mirror.update(*shell, machine.screen);
    std::copy(glyph_roach.begin(), glyph_roach.end(),
              machine.font.patterns.begin() + 0x80 * pc::glyph_height);
  }
  MonitorPicture draw() {
    MonitorPicture picture;
    draw_shell_screen(mirror, machine, glyphs, false, 0, 0, {}, picture);
    return picture;
  }
};

TEST_F(ShellPictureTest, DrawsTheShellsCharactersFromTheFontsUnicodeGlyphsInTheirExactColours) {
  const MonitorPicture picture = draw();
  ASSERT_EQ(picture.width, 720);
  ASSERT_EQ(picture.height, 400);
  expect_cell(picture, 0, glyph_a, light_grey, shell_background, "A on 24-bit colour");
  expect_cell(picture, 1, glyph_euro, light_grey, black, "the euro sign");
  expect_cell(picture, 2, glyph_question, light_grey, black, "a character the font lacks");
}

TEST_F(ShellPictureTest, DrawsTheRoutinesCellsFromFontMemoryUntilItPutsTheWordBack) {
  const std::uint8_t saved_character = machine.screen.memory[0];
  const std::uint8_t saved_attribute = machine.screen.memory[1];
  machine.screen.memory[0] = 0x80;
  machine.screen.memory[1] = 0x06;
  expect_cell(draw(), 0, glyph_roach, brown, shell_background, "the routine's cell");
  machine.screen.memory[0] = saved_character;
  machine.screen.memory[1] = saved_attribute;
  expect_cell(draw(), 0, glyph_a, light_grey, shell_background, "the word put back");
}

TEST(ShellColour, TakesTheShellsColoursAsTheyAreAndTheDefaultAsThePcs) {
  EXPECT_EQ(shell_colour(CellColour::direct({1, 2, 3}), true, false), (pc::Rgb{1, 2, 3}));
  // ANSI red is VGA red; bold brightens the first eight, as xterm does.
  EXPECT_EQ(shell_colour(CellColour::indexed(1), true, false), (pc::Rgb{0xAA, 0, 0}));
  EXPECT_EQ(shell_colour(CellColour::indexed(1), true, true), (pc::Rgb{0xFF, 0x55, 0x55}));
  EXPECT_EQ(shell_colour(CellColour::indexed(1), false, true), (pc::Rgb{0xAA, 0, 0}));
  // xterm's cube: index 16 + 36 r + 6 g + b with levels 0, 95, 135, 175, 215, 255; then greys 8 + 10 n.
  EXPECT_EQ(shell_colour(CellColour::indexed(16 + 36 * 5 + 6 * 1 + 2), true, false), (pc::Rgb{255, 95, 135}));
  EXPECT_EQ(shell_colour(CellColour::indexed(232 + 3), false, false), (pc::Rgb{38, 38, 38}));
  EXPECT_EQ(shell_colour({}, true, false), light_grey);
  EXPECT_EQ(shell_colour({}, true, true), (pc::Rgb{0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(shell_colour({}, false, false), black);
}

}  // namespace
}  // namespace host
