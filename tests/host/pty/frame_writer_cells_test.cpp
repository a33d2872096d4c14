// The frame writer's exact cells on a reference terminal (libvterm): what it writes must show every
// cell's text, width, colours and renditions as the frame holds them, frame after frame, at any size.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>

#include "host/tty/frame_writer.h"
#include "tests/host/tty/reference_terminal.h"

namespace {

using host::CellColour;
using host::CellStyle;
using host::CellWidth;
using host::ColourDepth;
using host::Frame;
using host::FrameCell;
using host::FrameWriter;
using tty_test::indexed;
using tty_test::ReferenceTerminal;
using tty_test::rgb;
using tty_test::ShownCell;
using tty_test::ShownColour;

ShownColour expected_colour(const CellColour& colour) {
  switch (colour.kind) {
    case CellColour::Kind::terminal_default:
      return {};
    case CellColour::Kind::indexed:
      return indexed(colour.index);
    case CellColour::Kind::rgb:
      break;
  }
  return rgb(colour.rgb.red << 16 | colour.rgb.green << 8 | colour.rgb.blue);
}

bool is_blank(const std::u32string& text) {
  return text.empty() || text == U" ";
}

// Every cell as a 24-bit terminal must show it; a half of a wide character without its other half as
// a blank.
void expect_shows(const ReferenceTerminal& terminal, const Frame& frame) {
  for (int row = 0; row < frame.rows(); ++row)
    for (int column = 0; column < frame.columns(); ++column) {
      const FrameCell& cell = frame.at(column, row);
      const ShownCell shown = terminal.cell(column, row);
      const bool pair_left = cell.width == CellWidth::wide_left && column + 1 < frame.columns() &&
                             frame.at(column + 1, row).width == CellWidth::wide_right;
      const bool pair_right = cell.width == CellWidth::wide_right && column > 0 &&
                              frame.at(column - 1, row).width == CellWidth::wide_left;
      if (pair_right) {
        // libvterm keeps a combining mark that was there before in the right half: only its mark counts.
        ASSERT_FALSE(shown.text.empty());
        ASSERT_EQ(shown.text[0], static_cast<char32_t>(-1)) << column << ',' << row;
        continue;
      }
      std::u32string text;
      for (const char32_t c : cell.text)
        if (c != 0) text += c;
      if (cell.width != CellWidth::single && !pair_left) text = U" ";
      if (is_blank(text))
        ASSERT_TRUE(is_blank(shown.text)) << column << ',' << row;
      else
        ASSERT_EQ(shown.text, text) << column << ',' << row;
      ASSERT_EQ(shown.width, pair_left ? 2 : 1) << column << ',' << row;
      ASSERT_EQ(shown.foreground, expected_colour(cell.style.foreground)) << column << ',' << row;
      ASSERT_EQ(shown.background, expected_colour(cell.style.background)) << column << ',' << row;
      ASSERT_EQ(shown.bold, cell.style.bold) << column << ',' << row;
      ASSERT_EQ(shown.italic, cell.style.italic) << column << ',' << row;
      ASSERT_EQ(shown.underline, cell.style.underline) << column << ',' << row;
      ASSERT_EQ(shown.blink, cell.style.blink) << column << ',' << row;
      ASSERT_EQ(shown.reverse, cell.style.inverse) << column << ',' << row;
    }
  ASSERT_EQ(terminal.cursor_visible(), frame.cursor_visible);
  if (frame.cursor_visible) {
    ASSERT_EQ(terminal.cursor_column(), frame.cursor_column);
    ASSERT_EQ(terminal.cursor_row(), frame.cursor_row);
  }
}

using Size = std::pair<int, int>;  // columns, rows

class FrameWriterSize : public testing::TestWithParam<Size> {};

TEST_P(FrameWriterSize, RandomCellsShowExactly) {
  const auto [columns, rows] = GetParam();
  FrameWriter writer(ColourDepth::direct);
  ReferenceTerminal terminal(columns, rows);
  Frame frame(columns, rows);
  std::mt19937 random(866);
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const char32_t narrow[] = {U'a', U'Z', U'~', U'Ж', U'я', U'═', U'░', U'☺', U'€', U' '};
  const char32_t wide[] = {U'中', U'あ', U'한', U'Ｗ'};
  const auto colour = [&]() -> CellColour {
    switch (pick(3)) {
      case 0:
        return {};
      case 1:
        return CellColour::indexed(static_cast<std::uint8_t>(pick(256)));
      default:
        return CellColour::direct({static_cast<std::uint8_t>(pick(256)), static_cast<std::uint8_t>(pick(256)),
                                   static_cast<std::uint8_t>(pick(256))});
    }
  };
  const auto style = [&] {
    CellStyle s;
    s.foreground = colour();
    s.background = colour();
    s.bold = pick(4) == 0;
    s.italic = pick(4) == 0;
    s.underline = pick(4) == 0;
    s.blink = pick(6) == 0;
    s.inverse = pick(6) == 0;
    return s;
  };
  for (int step = 0; step < 200; ++step) {
    for (int n = pick(60); n > 0; --n) {
      const int column = pick(columns);
      const int row = pick(rows);
      const int kind = pick(10);
      FrameCell cell;
      cell.style = style();
      if (kind < 3 && column + 1 < columns) {
        // A wide character and its right half; a wide character it cut in two loses the other half.
        cell.text = {wide[pick(4)]};
        cell.width = CellWidth::wide_left;
        FrameCell right = cell;
        right.text = {};
        right.width = CellWidth::wide_right;
        if (column > 0 && frame.at(column - 1, row).width == CellWidth::wide_left)
          frame.at(column - 1, row) = {};
        if (column + 2 < columns && frame.at(column + 2, row).width == CellWidth::wide_right)
          frame.at(column + 2, row) = {};
        frame.at(column, row) = cell;
        frame.at(column + 1, row) = right;
        continue;
      }
      if (kind == 3) {
        cell.text = {U'e', U'\u0301'};  // a base with a combining mark
      } else if (kind == 4) {
        cell.width = pick(2) == 0 ? CellWidth::wide_left : CellWidth::wide_right;  // a lone half
        cell.text = {wide[pick(4)]};
      } else {
        cell.text = {narrow[pick(10)]};
      }
      frame.at(column, row) = cell;
    }
    frame.cursor_visible = pick(4) != 0;
    frame.cursor_column = pick(columns);
    frame.cursor_row = pick(rows);
    if (pick(50) == 0) writer.invalidate();
    std::string out;
    writer.write_frame(frame, out);
    terminal.feed(out);
    ASSERT_NO_FATAL_FAILURE(expect_shows(terminal, frame)) << "step " << step;
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, FrameWriterSize,
                         testing::Values(Size{80, 25}, Size{120, 40}, Size{40, 12}, Size{80, 24},
                                         Size{3, 1}));

// A frame of `columns` x `rows` with a letter in every cell, a wide character and a colour of each row.
Frame lettered(int columns, int rows, char32_t first) {
  Frame frame(columns, rows);
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      FrameCell& cell = frame.at(column, row);
      cell.text = {static_cast<char32_t>(first + (row + column) % 26)};
      cell.style.background = CellColour::direct({static_cast<std::uint8_t>(row), 40, 50});
    }
    frame.at(columns - 2, row).text = {U'中'};
    frame.at(columns - 2, row).width = CellWidth::wide_left;
    frame.at(columns - 1, row).text = {};
    frame.at(columns - 1, row).width = CellWidth::wide_right;
  }
  frame.cursor_visible = true;
  frame.cursor_column = columns - 1;
  frame.cursor_row = rows - 1;
  return frame;
}

TEST(FrameWriterCells, ANewSizeDrawsEverythingAnew) {
  // The terminal as the user resizes it, with the frame that follows: each new size clears the
  // screen and writes every cell, which a terminal that reflowed or cut its old contents needs.
  FrameWriter writer(ColourDepth::direct);
  ReferenceTerminal terminal(120, 40);
  std::string out;
  writer.write_frame(lettered(120, 40, U'a'), out);
  terminal.feed(out);
  ASSERT_NO_FATAL_FAILURE(expect_shows(terminal, lettered(120, 40, U'a')));
  for (const auto& [columns, rows] : {Size{40, 12}, Size{81, 26}, Size{120, 40}}) {
    terminal.resize(columns, rows);
    const Frame frame = lettered(columns, rows, U'a');  // the same cells where both sizes have them
    out.clear();
    writer.write_frame(frame, out);
    terminal.feed(out);
    EXPECT_NE(out.find("\x1b[2J"), std::string::npos) << columns << 'x' << rows;
    ASSERT_NO_FATAL_FAILURE(expect_shows(terminal, frame)) << columns << 'x' << rows;
    out.clear();
    writer.write_frame(frame, out);
    EXPECT_EQ(out, "") << columns << 'x' << rows;
  }
}

struct DepthCase {
  CellColour colour;
  ColourDepth depth;
  ShownColour shown;
};

TEST(FrameWriterCells, ColoursAtEachDepth) {
  const CellColour orange = CellColour::direct({255, 128, 0});
  const DepthCase cases[] = {
      {CellColour::direct({1, 2, 3}), ColourDepth::direct, rgb(0x010203)},
      {CellColour::direct({1, 2, 3}), ColourDepth::indexed_256,
       indexed(16)},                                     // cube 0,0,0; grey 232 is 8,8,8
      {orange, ColourDepth::indexed_256, indexed(208)},  // levels 255, 135, 0: 16 + 36 * 5 + 6 * 2
      {orange, ColourDepth::indexed_16, indexed(3)},     // ANSI 3 is the PC's brown, AA5500
      // The terminal's own 16 colours stay its own; xterm's 200 (FF00D7) is nearest to ANSI 13 (FF55FF).
      {CellColour::indexed(5), ColourDepth::direct, indexed(5)},
      {CellColour::indexed(13), ColourDepth::indexed_16, indexed(13)},
      {CellColour::indexed(200), ColourDepth::direct, indexed(200)},
      {CellColour::indexed(200), ColourDepth::indexed_256, indexed(200)},
      {CellColour::indexed(200), ColourDepth::indexed_16, indexed(13)},
      {CellColour{}, ColourDepth::indexed_16, ShownColour{}},
  };
  for (const auto& c : cases) {
    for (const bool background : {false, true}) {
      FrameWriter writer(c.depth);
      ReferenceTerminal terminal;
      Frame frame;
      // A cell in another colour first, so that the one under test changes from a known colour.
      frame.at(0, 0).style.foreground = frame.at(0, 0).style.background = CellColour::direct({9, 9, 9});
      (background ? frame.at(1, 0).style.background : frame.at(1, 0).style.foreground) = c.colour;
      frame.at(1, 0).text = {U'X'};
      std::string out;
      writer.write_frame(frame, out);
      terminal.feed(out);
      const ShownCell shown = terminal.cell(1, 0);
      EXPECT_EQ(background ? shown.background : shown.foreground, c.shown)
          << "case " << (&c - cases) << (background ? " background" : " foreground");
    }
  }
}

TEST(FrameWriterCells, UnprintableCharactersShowAsReplacementsAndNeverAct) {
  FrameWriter writer(ColourDepth::direct);
  ReferenceTerminal terminal;
  Frame frame;
  const char32_t bad[] = {
      U'\x1b', U'\x07', U'\x7f', U'\u009b', static_cast<char32_t>(0xD800), static_cast<char32_t>(0x110000)};
  for (int i = 0; i < 6; ++i) frame.at(i, 3).text = {bad[i]};
  frame.at(6, 3).text = {U'a', U'\x1b'};  // a bad mark after a good base is left out
  frame.at(7, 3).text = {U'b'};
  std::string out;
  writer.write_frame(frame, out);
  terminal.feed(out);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(terminal.cell(i, 3).text, U"\uFFFD") << i;
  EXPECT_EQ(terminal.cell(6, 3).text, U"a");
  EXPECT_EQ(terminal.cell(7, 3).text, U"b");
}

struct MonochromeCase {
  std::uint8_t attribute;
  bool shown;  // false: a blank, whatever the character
  bool bold, underline, blink, inverse;
};

TEST(FrameWriterCells, ModeSevenShowsTheMonochromeAdaptersLook) {
  // The monochrome adapter's attributes: 07h normal, 0Fh bright, 70h reverse, 01h underline, 00h
  // invisible, bit 7 blink; the background colours of other attributes do not show.
  const MonochromeCase cases[] = {
      {0x07, true, false, false, false, false},  {0x0F, true, true, false, false, false},
      {0x70, true, false, false, false, true},   {0x01, true, false, true, false, false},
      {0x09, true, true, true, false, false},    {0x00, false, false, false, false, false},
      {0x87, true, false, false, true, false},   {0xF0, true, false, false, true, true},
      {0x08, false, false, false, false, false}, {0x17, true, false, false, false, false},
  };
  pc::TextScreen screen;
  screen.video_mode = 7;
  for (std::size_t i = 0; i < std::size(cases); ++i)
    screen.set_cell(static_cast<int>(i), 0, {'M', cases[i].attribute});
  FrameWriter writer(ColourDepth::direct);
  ReferenceTerminal terminal;
  std::string out;
  writer.write_frame(screen, out);
  terminal.feed(out);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const MonochromeCase& c = cases[i];
    const ShownCell shown = terminal.cell(static_cast<int>(i), 0);
    const std::string what = "attribute " + std::to_string(c.attribute);
    EXPECT_EQ(shown.text, c.shown ? U"M" : U" ") << what;
    EXPECT_EQ(shown.foreground, ShownColour{}) << what;
    EXPECT_EQ(shown.background, ShownColour{}) << what;
    if (!c.shown) continue;
    EXPECT_EQ(shown.bold, c.bold) << what;
    EXPECT_EQ(shown.underline, c.underline) << what;
    EXPECT_EQ(shown.blink, c.blink) << what;
    EXPECT_EQ(shown.reverse, c.inverse) << what;
  }
}

TEST(FrameWriterCells, LoadedPatternsShowTheirStandIns) {
  pc::Font font;
  const std::array<std::uint8_t, 32> bits{};
  const char32_t stand_ins[] = {U'▞', 0};
  font.load_user_patterns(0x01, 2, 16, bits, stand_ins);
  pc::TextScreen screen;
  screen.set_cell(0, 0, {0x01, 0x06});  // loaded, with a stand-in
  screen.set_cell(1, 0, {0x02, 0x06});  // loaded without one: the code page's character
  screen.set_cell(2, 0, {0x03, 0x06});  // not loaded
  FrameWriter writer(ColourDepth::direct);
  ReferenceTerminal terminal;
  std::string out;
  writer.write_frame(screen, font, out);
  terminal.feed(out);
  EXPECT_EQ(terminal.cell(0, 0).text, U"▞");
  EXPECT_EQ(terminal.cell(0, 0).foreground, rgb(0xAA5500));
  EXPECT_EQ(terminal.cell(1, 0).text, U"☻");
  EXPECT_EQ(terminal.cell(2, 0).text, U"♥");
  // Without the font, as the terminal host drew before patterns had stand-ins.
  FrameWriter plain(ColourDepth::direct);
  ReferenceTerminal plain_terminal;
  out.clear();
  plain.write_frame(screen, out);
  plain_terminal.feed(out);
  EXPECT_EQ(plain_terminal.cell(0, 0).text, U"☺");
}

}  // namespace
