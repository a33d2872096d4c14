// The shell's screen against libvterm's own screen layer, which it follows with a faster scroll: random
// output made of text, wide and combining characters and the control functions that move, erase,
// insert, delete and scroll cells, at several sizes and across resizes, must leave every cell as that
// layer has it.
#include "host/pty/shell_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <utility>

#include "tests/host/tty/reference_terminal.h"

namespace {

using host::CellColour;
using host::CellWidth;
using host::FrameCell;
using tty_test::ReferenceTerminal;
using tty_test::ShownCell;
using tty_test::ShownColour;

ShownColour shown(const CellColour& colour) {
  switch (colour.kind) {
    case CellColour::Kind::terminal_default:
      return {};
    case CellColour::Kind::indexed:
      return tty_test::indexed(colour.index);
    case CellColour::Kind::rgb:
      break;
  }
  return tty_test::rgb(colour.rgb.red << 16 | colour.rgb.green << 8 | colour.rgb.blue);
}

void expect_same(const host::ShellScreen& screen, const ReferenceTerminal& reference) {
  ASSERT_EQ(screen.columns(), reference.columns());
  ASSERT_EQ(screen.rows(), reference.rows());
  for (int row = 0; row < screen.rows(); ++row)
    for (int column = 0; column < screen.columns(); ++column) {
      const FrameCell& cell = screen.cell(column, row);
      const ShownCell expected = reference.cell(column, row);
      const bool right_half = !expected.text.empty() && expected.text[0] == static_cast<char32_t>(-1);
      ASSERT_EQ(cell.width == CellWidth::wide_right, right_half) << column << ',' << row;
      if (right_half) continue;  // its colours are its left half's
      std::u32string text;
      for (const char32_t c : cell.text)
        if (c != 0) text += c;
      ASSERT_EQ(text, expected.text) << column << ',' << row;
      ASSERT_EQ(cell.width == CellWidth::wide_left, expected.width == 2) << column << ',' << row;
      ASSERT_EQ(shown(cell.style.foreground), expected.foreground) << column << ',' << row;
      ASSERT_EQ(shown(cell.style.background), expected.background) << column << ',' << row;
      ASSERT_EQ(cell.style.bold, expected.bold) << column << ',' << row;
      ASSERT_EQ(cell.style.italic, expected.italic) << column << ',' << row;
      ASSERT_EQ(cell.style.underline, expected.underline) << column << ',' << row;
      ASSERT_EQ(cell.style.blink, expected.blink) << column << ',' << row;
      ASSERT_EQ(cell.style.inverse, expected.reverse) << column << ',' << row;
    }
  ASSERT_EQ(screen.cursor_column(), reference.cursor_column());
  ASSERT_EQ(screen.cursor_row(), reference.cursor_row());
  ASSERT_EQ(screen.cursor_visible(), reference.cursor_visible());
}

const char* const pieces[] = {
    "hello ",
    "\xd0\x96\xd1\x8f",
    "\xe4\xb8\xad",
    "\xe3\x81\x82\xe3\x81\x84",
    "e\xcc\x81",
    "\xcc\x81",
    "\r\n",
    "\n",
    "\r",
    "\b",
    "\t",
    "\x1b[m",
    "\x1b[1;3;4;5;7m",
    "\x1b[22;23;24;25;27m",
    "\x1b[31;42m",
    "\x1b[38;5;200m",
    "\x1b[48;2;1;2;3m",
    "\x1b[39;49m",
    "\x1b[H",
    "\x1b[12;40H",
    "\x1b[25;80H",
    "\x1b[5A",
    "\x1b[3B",
    "\x1b[7C",
    "\x1b[9D",
    "\x1b[2J",
    "\x1b[J",
    "\x1b[1J",
    "\x1b[K",
    "\x1b[1K",
    "\x1b[2K",
    "\x1b[3@",
    "\x1b[2P",
    "\x1b[4X",
    "\x1b[2L",
    "\x1b[3M",
    "\x1b[5;20r",
    "\x1b[r",
    "\x1b[2S",
    "\x1b[3T",
    "\x1bM",
    "\x1b"
    "D",
    "\x1b"
    "E",
    "\x1b"
    "7",
    "\x1b"
    "8",
    "\x1b[?1049h",
    "\x1b[?1049l",
    "\x1b[?25l",
    "\x1b[?25h",
    "\x1b[?5h",
    "\x1b[?5l",
    "\x1b[?69h",
    "\x1b[10;60s",
    "\x1b[?69l",
    "\x1b[1\"q",
    "\x1b[0\"q",
    "\x1b[?J",
    "\x1b[?K",
    "\x1b[4h",
    "\x1b[4l",
    "\x1b[?7l",
    "\x1b[?7h",
    "\x1b"
    "c",
    "\x1b#8",
    "\x1b#6",
    "\x1b#3",
    "\x1b#5",
    "\x1b[?6h",
    "\x1b[?6l",
    "\xff\xfe",
    "\x1b[3g",
    "\x1bH",
    "\x1b[40;120H",
    "\x1b[12;40H",
    "\x1b[100G",
};

std::string random_output(std::mt19937& random) {
  std::string output;
  for (int n = 1 + static_cast<int>(random() % 8); n > 0; --n) output += pieces[random() % std::size(pieces)];
  if (random() % 4 == 0) output += std::string(random() % 200, static_cast<char>('a' + random() % 26));
  return output;
}

using Size = std::pair<int, int>;  // columns, rows

class ShellScreenSize : public testing::TestWithParam<Size> {};

TEST_P(ShellScreenSize, FollowsLibvtermsScreenOnRandomOutput) {
  const auto [columns, rows] = GetParam();
  std::mt19937 random(1980);
  for (int run = 0; run < 12; ++run) {
    std::string error;
    const auto screen = host::ShellScreen::create(columns, rows, error);
    ASSERT_NE(screen, nullptr) << error;
    ReferenceTerminal reference(columns, rows, true);
    for (int step = 0; step < 200; ++step) {
      const std::string output = random_output(random);
      screen->feed(output);
      screen->settle();
      reference.feed(output);
      ASSERT_NO_FATAL_FAILURE(expect_same(*screen, reference)) << "run " << run << " step " << step;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ShellScreenSize,
                         testing::Values(Size{80, 25}, Size{120, 40}, Size{40, 12}, Size{4, 3}, Size{3, 2}));

std::u32string row_text(const host::ShellScreen& screen, int row) {
  std::u32string text;
  for (int column = 0; column < screen.columns(); ++column)
    text += screen.cell(column, row).text[0] == 0 ? U' ' : screen.cell(column, row).text[0];
  return text;
}

// A flood's lines: printable ASCII, CR and LF only, of lengths about the screen's width (wrapping,
// filling a row, empty), mostly ended by CR LF, and more of them than two screens.
std::string plain_lines(std::mt19937& random, int columns, int rows) {
  const char* const endings[] = {"\r\n", "\r\n", "\r\n", "\n", "\r", "\n\r", "\r\r\n"};
  const int lengths[] = {0, 1, columns - 1, columns, columns + 1, 2 * columns};
  std::string lines;
  for (int n = 2 * rows + 1 + static_cast<int>(random() % static_cast<unsigned>(3 * rows)); n > 0; --n) {
    const int length = random() % 2 == 0 ? lengths[random() % std::size(lengths)]
                                         : static_cast<int>(random() % static_cast<unsigned>(3 * columns));
    for (int i = 0; i < length; ++i) lines += static_cast<char>(0x20 + random() % 95);
    lines += endings[random() % std::size(endings)];
  }
  return lines;
}

TEST_P(ShellScreenSize, PlainLinesThatScrollAwayLeaveTheScreenAsParsingEachByteWould) {
  // The lines come whole in one feed, where the shell's screen may jump over those that scroll away,
  // between output that sets scroll regions, margins, modes, colours, the other screen or a single
  // shift, and that ends in a combining character or a repeat; libvterm's screen layer parses every byte of
  // what a guard of its own passes.
  const auto [columns, rows] = GetParam();
  std::mt19937 random(1991);
  for (int run = 0; run < 4; ++run) {
    std::string error;
    const auto screen = host::ShellScreen::create(columns, rows, error);
    ASSERT_NE(screen, nullptr) << error;
    ReferenceTerminal reference(columns, rows, true);
    host::VtGuard guard(columns, rows);
    for (int step = 0; step < 60; ++step) {
      // One statement each, so that every compiler draws the same numbers.
      std::string output = random_output(random);
      // Now and then a single shift into the line-drawing set waits for the lines' first character.
      if (random() % 3 == 0) output += "\x1b*0\x1bN";
      output += plain_lines(random, columns, rows);
      output += random() % 2 == 0 ? "\xcc\x81x" : "\x1b[3b";
      screen->feed(output);
      screen->settle();
      guard.feed(output, [&](std::string_view piece) { reference.feed(piece); });
      ASSERT_NO_FATAL_FAILURE(expect_same(*screen, reference)) << "run " << run << " step " << step;
    }
  }
}

TEST(ShellScreen, ASingleShiftGoesToTheFirstCharacterOfTheLinesJumpedOver) {
  // G2 is the line-drawing set, and SS2 shifts into it for the first "a", which scrolls away: the "q"
  // after a screen of empty lines is a letter.
  std::string error;
  const auto screen = host::ShellScreen::create(80, 25, error);
  ASSERT_NE(screen, nullptr) << error;
  std::string lines = "\x1b*0\x1bN";
  for (int line = 0; line < 26; ++line) lines += "a\r\n";
  for (int line = 0; line < 25; ++line) lines += "\r\n";
  screen->feed(lines + "q");
  screen->settle();
  EXPECT_EQ(screen->cell(0, 24).text[0], U'q');
}

TEST(ShellScreen, JumpingOverLinesAnswersNothingAndKeepsTheAnswersAskedFor) {
  std::string error;
  const auto screen = host::ShellScreen::create(80, 25, error);
  ASSERT_NE(screen, nullptr) << error;
  std::string lines;
  for (int line = 0; line < 100; ++line) lines += "line " + std::to_string(line) + "\r\n";
  screen->feed("\x1b[6n" + lines + "\x1b[6n" + lines);
  EXPECT_EQ(screen->take_replies(), "\x1b[1;1R\x1b[25;1R");
  screen->settle();
  EXPECT_EQ(row_text(*screen, 23).substr(0, 7), U"line 99");
}

TEST(ShellScreen, FollowsLibvtermsScreenAcrossResizes) {
  // Each size from each other one: wider and narrower, taller and shorter, on either screen, with the
  // cursor anywhere, text below it or not, and wide characters cut at the new right edge. (A single
  // column would crash libvterm's screen layer on a wide character.)
  const Size sizes[] = {{80, 25}, {120, 40}, {40, 12}, {81, 26}, {79, 24}, {200, 60}, {2, 1}, {3, 2}};
  std::mt19937 random(2412);
  for (int run = 0; run < 6; ++run) {
    std::string error;
    const auto screen = host::ShellScreen::create(80, 25, error);
    ASSERT_NE(screen, nullptr) << error;
    ReferenceTerminal reference(80, 25, true);
    for (int step = 0; step < 300; ++step) {
      if (random() % 10 == 0) {
        const auto [columns, rows] = sizes[random() % std::size(sizes)];
        const bool smaller = columns < reference.columns() || rows < reference.rows();
        screen->resize(columns, rows);
        reference.resize(columns, rows);
        // What the shell's screen does on a smaller size, which libvterm's screen layer does not: the
        // whole screen as the scroll region, the cursor saved where it is, and that not above the top
        // row, where that layer leaves it when text below the cursor scrolled more rows away.
        if (smaller)
          reference.feed("\x1b[r\x1b[" + std::to_string(std::max(reference.cursor_row(), 0) + 1) + ';' +
                         std::to_string(reference.cursor_column() + 1) +
                         "H\x1b"
                         "7");
      } else {
        const std::string output = random_output(random);
        screen->feed(output);
        reference.feed(output);
      }
      screen->settle();
      ASSERT_NO_FATAL_FAILURE(expect_same(*screen, reference)) << "run " << run << " step " << step;
    }
  }
}

TEST(ShellScreen, ALineOfAWideScreenStaysOneLine) {
  std::string error;
  const auto screen = host::ShellScreen::create(120, 40, error);
  ASSERT_NE(screen, nullptr) << error;
  EXPECT_EQ(screen->columns(), 120);
  EXPECT_EQ(screen->rows(), 40);
  screen->feed(std::string(110, 'x') + "\r\ny\x1b[40;120Hz");
  screen->settle();
  EXPECT_EQ(row_text(*screen, 0), std::u32string(110, U'x') + std::u32string(10, U' '));
  EXPECT_EQ(row_text(*screen, 1), U"y" + std::u32string(119, U' '));
  EXPECT_EQ(screen->cell(119, 39).text[0], U'z');
  EXPECT_EQ(screen->cursor_column(), 119);
  EXPECT_EQ(screen->cursor_row(), 39);
}

TEST(ShellScreen, SizesAreLimitedToWhatItKeeps) {
  std::string error;
  const auto screen = host::ShellScreen::create(0, 65535, error);
  ASSERT_NE(screen, nullptr) << error;
  EXPECT_EQ(screen->columns(), 1);
  EXPECT_EQ(screen->rows(), host::ShellScreen::max_rows);
  screen->resize(65535, -3);
  EXPECT_EQ(screen->columns(), host::ShellScreen::max_columns);
  EXPECT_EQ(screen->rows(), 1);
  screen->feed("abc\r\n\x1b[9999;9999Hd");
  screen->settle();
  EXPECT_EQ(screen->cell(host::ShellScreen::max_columns - 1, 0).text[0], U'd');
  screen->resize(1, 1);
  screen->feed("\xe4\xb8\xad");  // a wide character has no room for its right half
  screen->settle();
  EXPECT_EQ(screen->cell(0, 0).text[0], U'中');
  EXPECT_EQ(screen->cell(0, 0).width, CellWidth::single);
}

TEST(ShellScreen, ASmallerScreenKeepsNoScrollRegionNorSavedCursorOutsideIt) {
  // A region of rows 20 to 25 and a cursor saved at row 25: on 12 rows the region is the whole screen,
  // and what DECRC brings back is where the cursor stood at the resize.
  std::string error;
  const auto screen = host::ShellScreen::create(80, 25, error);
  ASSERT_NE(screen, nullptr) << error;
  screen->feed(
      "top\x1b[20;25r\x1b[25;70H\x1b"
      "7\x1b[5;9H");
  screen->resize(40, 12);
  EXPECT_EQ(screen->cursor_column(), 8);
  EXPECT_EQ(screen->cursor_row(), 4);
  screen->feed(
      "\x1b"
      "8");
  EXPECT_EQ(screen->cursor_column(), 8);
  EXPECT_EQ(screen->cursor_row(), 4);
  screen->feed("\x1b[12;1H\n");
  screen->settle();
  EXPECT_EQ(row_text(*screen, 0).substr(0, 3), U"   ");  // "top" scrolled away with the whole screen
  EXPECT_EQ(screen->cursor_row(), 11);
}

// Every cell that take_changes tells, by place.
std::map<std::pair<int, int>, FrameCell> changes(host::ShellScreen& screen) {
  std::map<std::pair<int, int>, FrameCell> changed;
  screen.take_changes([&](int column, int row, const FrameCell& cell) { changed[{column, row}] = cell; });
  return changed;
}

TEST(ShellScreen, AResizeKeepsTheTopLeftAndTellsOnlyWhatChanged) {
  std::string error;
  const auto screen = host::ShellScreen::create(80, 25, error);
  ASSERT_NE(screen, nullptr) << error;
  screen->feed("\x1b[38;2;1;2;3mab\r\ncd\x1b[0m\x1b[3;70Hfar right");
  changes(*screen);
  screen->feed("\x1b[1;1He");  // not yet taken when the size changes
  screen->resize(40, 12);
  auto changed = changes(*screen);
  EXPECT_EQ(changed.size(), 1u);  // the cells kept are as they were: only the pending change
  EXPECT_EQ(changed[std::pair(0, 0)].text[0], U'e');
  EXPECT_EQ(screen->cell(1, 0).text[0], U'b');
  EXPECT_EQ(screen->cell(1, 0).style.foreground, CellColour::direct({1, 2, 3}));
  EXPECT_EQ(screen->cell(1, 1).text[0], U'd');

  // Grown again, the new cells are blank: the text cut off on the right is gone, as in libvterm.
  screen->resize(120, 40);
  changed = changes(*screen);
  EXPECT_EQ(changed.size(), static_cast<std::size_t>(120 * 40 - 40 * 12));
  for (const auto& [place, cell] : changed) {
    EXPECT_TRUE(place.first >= 40 || place.second >= 12) << place.first << ',' << place.second;
    EXPECT_EQ(cell.text[0], 0u) << place.first << ',' << place.second;
  }
  EXPECT_EQ(screen->cell(0, 0).text[0], U'e');
  EXPECT_EQ(screen->cell(1, 1).text[0], U'd');
}

TEST(ShellScreen, AShorterMainScreenKeepsTheCursorsLineAtTheBottom) {
  // Twenty lines with the cursor after the last: ten rows keep lines 11 to 20, as the lines above
  // scroll away; on the alternate screen nothing scrolls, and the top rows stay.
  for (const bool alternate : {false, true}) {
    std::string error;
    const auto screen = host::ShellScreen::create(80, 25, error);
    ASSERT_NE(screen, nullptr) << error;
    if (alternate) screen->feed("\x1b[?1049h");
    for (int line = 1; line <= 20; ++line)
      screen->feed((line > 1 ? "\r\nline " : "line ") + std::to_string(line));
    screen->resize(80, 10);
    screen->settle();
    const std::string top = alternate ? "line 1" : "line 11";
    EXPECT_EQ(row_text(*screen, 0).substr(0, top.size()), std::u32string(top.begin(), top.end()))
        << alternate;
    EXPECT_EQ(screen->cursor_row(), 9) << alternate;
    if (!alternate) {
      EXPECT_EQ(row_text(*screen, 9).substr(0, 7), U"line 20");
    }
  }
}

}  // namespace
