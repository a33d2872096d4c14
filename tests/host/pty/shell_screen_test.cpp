// The shell's screen against libvterm's own screen layer, which it follows with a faster scroll: random
// output made of text, wide and combining characters and the control functions that move, erase,
// insert, delete and scroll cells must leave every cell as that layer has it.
#include "host/pty/shell_screen.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "reference_terminal.h"

namespace {

using host::CellColour;
using host::CellWidth;
using host::FrameCell;
using pty_test::ReferenceTerminal;
using pty_test::ShownCell;
using pty_test::ShownColour;

ShownColour shown(const CellColour& colour) {
  switch (colour.kind) {
    case CellColour::Kind::terminal_default:
      return {};
    case CellColour::Kind::indexed:
      return pty_test::indexed(colour.index);
    case CellColour::Kind::rgb:
      break;
  }
  return pty_test::rgb(colour.rgb.red << 16 | colour.rgb.green << 8 | colour.rgb.blue);
}

void expect_same(const host::ShellScreen& screen, const ReferenceTerminal& reference) {
  for (int row = 0; row < pc::text_rows; ++row)
    for (int column = 0; column < pc::text_columns; ++column) {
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

TEST(ShellScreen, FollowsLibvtermsScreenOnRandomOutput) {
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
  };
  std::mt19937 random(1980);
  for (int run = 0; run < 12; ++run) {
    std::string error;
    const auto screen = host::ShellScreen::create(error);
    ASSERT_NE(screen, nullptr) << error;
    ReferenceTerminal reference(80, 25, true);
    for (int step = 0; step < 200; ++step) {
      std::string output;
      for (int n = 1 + static_cast<int>(random() % 8); n > 0; --n)
        output += pieces[random() % std::size(pieces)];
      if (random() % 4 == 0) output += std::string(random() % 200, static_cast<char>('a' + random() % 26));
      screen->feed(output);
      screen->settle();
      reference.feed(output);
      ASSERT_NO_FATAL_FAILURE(expect_same(*screen, reference)) << "run " << run << " step " << step;
    }
  }
}

}  // namespace
