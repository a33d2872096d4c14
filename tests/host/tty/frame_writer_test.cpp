// The frame writer on an in-memory terminal: what it writes, run on a model terminal, must show the
// machine's screen; and it must write only what changed, by the shortest moves.
#include "host/tty/frame_writer.h"

#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <string>
#include <utility>

#include "terminal_model.h"

namespace {

using host::ColourDepth;
using host::FrameWriter;
using terminal_test::ModelColour;
using terminal_test::TerminalModel;

// DEC private mode 2026 is synchronized output: between the set and the reset the terminal holds
// back its display, so a frame appears in one go. Tests that compare a frame's whole output put
// this pair around the expected bytes; an unchanged frame must give an empty string, without even
// the pair.
constexpr const char* begin_sync = "\x1b[?2026h";
constexpr const char* end_sync = "\x1b[?2026l";

// What each VGA colour must look like in the model, by depth: the exact RGB; xterm's palette entry (by
// hand, see the colour tests); the ANSI colour with red and blue bits swapped.
ModelColour expected_colour(int vga, ColourDepth depth) {
  constexpr int rgb[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                           0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  constexpr int xterm256[16] = {16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231};
  // The first member of the result says how the colour was selected (1 direct, 2 by 256-colour
  // index, 3 by ANSI number), so a right-looking colour sent in the wrong form still fails.
  switch (depth) {
    case ColourDepth::direct:
      return {1, rgb[vga]};
    case ColourDepth::indexed_256:
      return {2, xterm256[vga]};
    case ColourDepth::indexed_16:
      break;
  }
  // Bits 1 and 3, green and bright, stay; bits 0 and 2 change places. VGA 1 (blue) gives 4, VGA 6
  // (brown) gives 2 | 1 = 3, VGA 14 gives 10 | 1 = 11.
  return {3, (vga & 0b1010) | ((vga & 1) << 2) | ((vga >> 2) & 1)};
}

// A failed ASSERT returns only from this helper, not from the test that called it. Callers
// therefore wrap it in ASSERT_NO_FATAL_FAILURE, or they would run on after a mismatch.
void expect_shows(const TerminalModel& model, const pc::TextScreen& screen, ColourDepth depth) {
  for (int row = 0; row < pc::text_rows; ++row)
    for (int column = 0; column < pc::text_columns; ++column) {
      const pc::Cell cell = screen.cell(column, row);
      const auto& shown = model.cell(column, row);
      ASSERT_EQ(shown.character, pc::cp866_unicode[cell.character]) << column << ',' << row;
      // The attribute byte holds the foreground in bits 0 to 3, the background in bits 4 to 6 and
      // blink in bit 7. CFh is thus foreground 15 on background 4, blinking; the background never
      // reaches the bright half of the palette.
      ASSERT_EQ(shown.foreground, expected_colour(cell.attribute & 0x0F, depth)) << column << ',' << row;
      ASSERT_EQ(shown.background, expected_colour((cell.attribute >> 4) & 0x07, depth))
          << column << ',' << row;
      ASSERT_EQ(shown.blink, (cell.attribute & 0x80) != 0) << column << ',' << row;
    }
  ASSERT_EQ(model.cursor_shown(), screen.cursor_visible());
  // The position counts only while the cursor shows: the writer may leave a hidden cursor wherever
  // its last cell put it.
  if (screen.cursor_visible()) {
    ASSERT_EQ(model.column(), screen.cursor_column);
    ASSERT_EQ(model.row(), screen.cursor_row);
  }
  // A frame must close its synchronized update, and writing the bottom right cell must not push
  // the screen up.
  ASSERT_FALSE(model.synchronized());
  ASSERT_EQ(model.scrolled(), 0);
}

// Counts sequences, not parameters: one SGR that sets several things counts once. Cursor sequences
// such as ESC [?25h don't match, because of the question mark and the final letter.
int count_sgr(const std::string& out) {
  static const std::regex sgr("\x1b\\[[0-9;]*m");
  return static_cast<int>(
      std::distance(std::sregex_iterator(out.begin(), out.end(), sgr), std::sregex_iterator()));
}

class FrameWriterDepth : public testing::TestWithParam<ColourDepth> {};

TEST_P(FrameWriterDepth, RandomChangesShowExactly) {
  const ColourDepth depth = GetParam();
  // Writer, model and screen live through all 150 frames. The model sees only the bytes, so one
  // wrong assumption of the writer about what the terminal already shows stays visible in later
  // frames.
  FrameWriter writer(depth);
  TerminalModel model(pc::text_columns, pc::text_rows);
  pc::TextScreen screen;
  // The fixed seed makes a failing frame number come up again on the next run.
  std::mt19937 random(2026);
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  for (int frame = 0; frame < 150; ++frame) {
    // 0 draws a block, 1 to 7 scatter up to 39 cells, and 8 and 9 leave the cells alone, so that
    // frames with only a cursor change, or none at all, occur too.
    const int kind = pick(10);
    if (kind == 0) {
      // A block of one attribute, as a window or a box draws it.
      const int left = pick(80), top = pick(25), width = 1 + pick(80 - left), height = 1 + pick(25 - top);
      const auto attribute = static_cast<std::uint8_t>(pick(256));
      // The block stays on the screen: with left = 79, pick(80 - left) can only be 0 and the width
      // is 1.
      for (int row = top; row < top + height; ++row)
        for (int column = left; column < left + width; ++column)
          screen.set_cell(column, row, {static_cast<std::uint8_t>(pick(256)), attribute});
    } else if (kind < 8) {
      for (int n = pick(40); n > 0; --n)
        screen.set_cell(pick(80), pick(25),
                        {static_cast<std::uint8_t>(pick(256)), static_cast<std::uint8_t>(pick(256))});
    }
    if (pick(3) == 0) {
      screen.cursor_column = static_cast<std::uint8_t>(pick(80));
      screen.cursor_row = static_cast<std::uint8_t>(pick(25));
    }
    // Toggles the cursor: bit 5 of the start line (20h) hides it, a start of 6 shows it again.
    if (pick(8) == 0)
      screen.cursor_shape.start = static_cast<std::uint8_t>(screen.cursor_visible() ? 0x20 : 6);
    if (pick(40) == 0) writer.invalidate();
    std::string out;
    writer.write_frame(screen, out);
    model.feed(out);
    ASSERT_NO_FATAL_FAILURE(expect_shows(model, screen, depth)) << "frame " << frame;
  }
}

INSTANTIATE_TEST_SUITE_P(Depths, FrameWriterDepth,
                         testing::Values(ColourDepth::direct, ColourDepth::indexed_256,
                                         ColourDepth::indexed_16));

// The constructor already draws a full screen of blanks in 1Eh, so what a test gets from frame()
// is only the difference from that known state.
struct Rig {
  FrameWriter writer{ColourDepth::direct};
  TerminalModel model{pc::text_columns, pc::text_rows};
  pc::TextScreen screen;
  Rig() {
    screen.fill({' ', 0x1E});
    frame();
  }
  std::string frame() {
    std::string out;
    writer.write_frame(screen, out);
    model.feed(out);
    return out;
  }
};

TEST(FrameWriter, TheFirstFrameClearsAndWritesEveryCell) {
  FrameWriter writer(ColourDepth::direct);
  TerminalModel model(pc::text_columns, pc::text_rows);
  pc::TextScreen screen;
  screen.fill({' ', 0x07});
  std::string out;
  writer.write_frame(screen, out);
  model.feed(out);
  EXPECT_TRUE(out.starts_with(std::string(begin_sync) + "\x1b[?25l"));
  EXPECT_TRUE(out.ends_with(std::string("\x1b[?25h") + end_sync));
  EXPECT_NE(out.find("\x1b[0m\x1b[2J"), std::string::npos);
  // 80 x 25 cells, each printed once.
  EXPECT_EQ(model.printed(), 2000);
  EXPECT_EQ(count_sgr(out), 2);  // SGR 0 before the clear, then one attribute for every cell
}

TEST(FrameWriter, NothingChangedWritesNothing) {
  Rig rig;
  EXPECT_EQ(rig.frame(), "");
  EXPECT_FALSE(rig.writer.differs(rig.screen));
}

// The steps build on each other: each one expects the terminal to still have the attribute of the
// cell written before it.
TEST(FrameWriter, OnlyChangedCellsAndOnlyChangedAttributes) {
  Rig rig;
  const int printed = rig.model.printed();
  rig.screen.set_cell(40, 12, {'X', 0x1E});  // the attribute the terminal already has
  std::string out = rig.frame();
  EXPECT_EQ(rig.model.printed(), printed + 1);
  EXPECT_EQ(count_sgr(out), 0);

  rig.screen.set_cell(41, 12, {'Y', 0x1F});  // foreground only
  out = rig.frame();
  EXPECT_NE(out.find("\x1b[38;2;255;255;255m"), std::string::npos) << out;
  EXPECT_EQ(count_sgr(out), 1);

  rig.screen.set_cell(42, 12, {'Z', 0x4F});  // background only, from 1Fh
  out = rig.frame();
  EXPECT_NE(out.find("\x1b[48;2;170;0;0m"), std::string::npos) << out;

  // CFh differs from 4Fh in bit 7 alone, so blink is switched by itself, on with SGR 5 and off
  // again with SGR 25.
  rig.screen.set_cell(43, 12, {'B', 0xCF});  // blink on; the background keeps its low 3 bits
  out = rig.frame();
  EXPECT_NE(out.find("\x1b[5m"), std::string::npos) << out;
  rig.screen.set_cell(44, 12, {'b', 0x4F});
  out = rig.frame();
  EXPECT_NE(out.find("\x1b[25m"), std::string::npos) << out;
  ASSERT_NO_FATAL_FAILURE(expect_shows(rig.model, rig.screen, ColourDepth::direct));
}

TEST(FrameWriter, TheCursorAloneMovesWithoutHiding) {
  Rig rig;
  rig.screen.cursor_column = 11;
  rig.screen.cursor_row = 0;
  rig.frame();
  rig.screen.cursor_column = 12;
  EXPECT_EQ(rig.frame(), std::string(begin_sync) + "\x1b[C" + end_sync);
}

TEST(FrameWriter, AHiddenCursorStaysHidden) {
  Rig rig;
  rig.screen.cursor_shape = {0x20, 0x07};
  std::string out = rig.frame();
  EXPECT_EQ(out, std::string(begin_sync) + "\x1b[?25l" + end_sync);
  EXPECT_FALSE(rig.model.cursor_shown());
  rig.screen.cursor_column = 30;  // moving a hidden cursor shows nothing
  EXPECT_EQ(rig.frame(), "");
  rig.screen.set_cell(3, 3, {'q', 0x1E});
  out = rig.frame();
  EXPECT_EQ(out.find("\x1b[?25h"), std::string::npos);
}

struct MoveCase {
  int from_column, from_row, to_column, to_row;
  std::string move;
};

TEST(FrameWriter, CursorMovesAreTheShortest) {
  // Length in bytes decides. Three LFs beat ESC [3B, but at four CUD is no longer and is taken;
  // ESC M is one byte shorter than ESC [A; from column 75 to 2, ESC [3G beats ESC [73D. CHA and
  // CUP count from 1, so column 70, row 20 becomes 21;71.
  const MoveCase cases[] = {
      {0, 0, 0, 1, "\n"},         {0, 0, 0, 3, "\n\n\n"},      {10, 5, 10, 9, "\x1b[4B"},
      {40, 10, 38, 10, "\b\b"},   {40, 10, 35, 10, "\x1b[5D"}, {40, 10, 0, 10, "\r"},
      {40, 10, 0, 11, "\r\n"},    {40, 10, 40, 9, "\x1bM"},    {40, 10, 40, 7, "\x1b[3A"},
      {40, 10, 41, 10, "\x1b[C"}, {70, 10, 75, 10, "\x1b[5C"}, {5, 5, 70, 20, "\x1b[21;71H"},
      {5, 5, 0, 0, "\x1b[H"},     {75, 20, 2, 20, "\x1b[3G"},  {75, 20, 0, 22, "\r\n\n"},
  };
  for (const auto& c : cases) {
    // A new rig for each case; its second frame puts the cursor at the starting point, so the
    // third holds nothing but the move.
    Rig rig;
    rig.screen.cursor_column = static_cast<std::uint8_t>(c.from_column);
    rig.screen.cursor_row = static_cast<std::uint8_t>(c.from_row);
    rig.frame();
    rig.screen.cursor_column = static_cast<std::uint8_t>(c.to_column);
    rig.screen.cursor_row = static_cast<std::uint8_t>(c.to_row);
    EXPECT_EQ(rig.frame(), std::string(begin_sync) + c.move + end_sync)
        << c.from_column << ',' << c.from_row << " to " << c.to_column << ',' << c.to_row;
  }
}

TEST(FrameWriter, ShortGapsAreRewrittenLongOnesSkipped) {
  Rig rig;
  // With the cursor hidden, no closing cursor move mixes with the moves between cells.
  rig.screen.cursor_shape = {0x20, 0x07};
  rig.frame();
  const int printed = rig.model.printed();
  rig.screen.set_cell(10, 5, {'a', 0x1E});
  rig.screen.set_cell(12, 5, {'b', 0x1E});  // one blank between: rewriting it beats CUF
  rig.screen.set_cell(18, 5, {'c', 0x1E});  // five between: CUF is shorter
  const std::string out = rig.frame();
  // Four characters: a, the blank at column 11, b and c. One blank costs 1 byte against 3 for ESC
  // [C; five would cost 5 against 4 for ESC [5C.
  EXPECT_EQ(rig.model.printed(), printed + 4);
  EXPECT_NE(out.find("a b\x1b[5Cc"), std::string::npos) << out;
}

TEST(FrameWriter, TheLastColumnThenTheNextRow) {
  Rig rig;
  rig.screen.cursor_shape = {0x20, 0x07};
  rig.frame();
  rig.screen.set_cell(79, 3, {'e', 0x1E});
  rig.screen.set_cell(0, 4, {'f', 0x1E});
  const std::string out = rig.frame();
  // After the last column the column is not known (pending wrap): CR first, then LF.
  EXPECT_NE(out.find("e\r\nf"), std::string::npos) << out;
  ASSERT_NO_FATAL_FAILURE(expect_shows(rig.model, rig.screen, ColourDepth::direct));
}

TEST(FrameWriter, InvalidateDrawsEverythingAgain) {
  Rig rig;
  const int printed = rig.model.printed();
  rig.writer.invalidate();
  // The screen itself has not changed; only the writer's knowledge of the terminal is gone.
  EXPECT_TRUE(rig.writer.differs(rig.screen));
  const std::string out = rig.frame();
  EXPECT_NE(out.find("\x1b[2J"), std::string::npos);
  EXPECT_EQ(rig.model.printed(), printed + 2000);
}

class FrameWriterSize : public testing::TestWithParam<std::pair<int, int>> {};

TEST_P(FrameWriterSize, AFrameOfTheTerminalsSizeFillsItExactly) {
  const auto [columns, rows] = GetParam();
  FrameWriter writer(ColourDepth::direct);
  TerminalModel model(columns, rows);
  host::Frame frame(columns, rows);
  // Each row starts 7 letters further on than the one above, so a cell written a row or a column
  // off shows the wrong letter. Only capitals occur, so the small e and f below are sure to be
  // changes.
  for (int row = 0; row < rows; ++row)
    for (int column = 0; column < columns; ++column)
      frame.at(column, row).text = {static_cast<char32_t>(U'A' + (row * 7 + column) % 26)};
  frame.cursor_visible = true;
  frame.cursor_column = columns + 5;  // beyond the right edge: the last column
  frame.cursor_row = rows - 1;
  std::string out;
  writer.write_frame(frame, out);
  model.feed(out);
  EXPECT_EQ(model.printed(), columns * rows);
  EXPECT_EQ(model.scrolled(), 0);
  for (int row = 0; row < rows; ++row)
    for (int column = 0; column < columns; ++column)
      ASSERT_EQ(model.cell(column, row).character, frame.at(column, row).text[0]) << column << ',' << row;
  EXPECT_EQ(model.column(), columns - 1);
  EXPECT_EQ(model.row(), rows - 1);

  // The last column, then the first of the next row: the pending wrap is where the frame ends.
  frame.at(columns - 1, 0).text = {U'e'};
  frame.at(0, 1).text = {U'f'};
  out.clear();
  writer.write_frame(frame, out);
  model.feed(out);
  EXPECT_NE(out.find("e\r\nf"), std::string::npos) << out;
  EXPECT_EQ(model.cell(columns - 1, 0).character, U'e');
  EXPECT_EQ(model.cell(0, 1).character, U'f');

  // The farewell below the last row scrolls the terminal by one, as below any frame's bottom.
  out.clear();
  // The row given lies past the bottom; it must act as the last row, with a single scroll.
  writer.write_farewell(rows + 3, out);
  model.feed(out);
  EXPECT_EQ(model.row(), rows - 1);
  EXPECT_EQ(model.scrolled(), 1);
}

INSTANTIATE_TEST_SUITE_P(Sizes, FrameWriterSize,
                         testing::Values(std::pair{120, 40}, std::pair{40, 12}, std::pair{80, 24}));

TEST(FrameWriter, FarewellGoesBelowTheCursorRow) {
  // Row 23 is the last with a row beneath it; from 24 the terminal has to scroll.
  for (const int row : {0, 5, 23, 24}) {
    Rig rig;
    rig.screen.cursor_row = static_cast<std::uint8_t>(row);
    rig.screen.cursor_column = 17;
    // The cursor is hidden beforehand, so the farewell itself must bring it back.
    rig.screen.cursor_shape = {0x20, 0x07};
    rig.frame();
    std::string out;
    rig.writer.write_farewell(row, out);
    rig.model.feed(out);
    EXPECT_EQ(rig.model.column(), 0);
    EXPECT_TRUE(rig.model.cursor_shown());
    if (row < 24) {
      EXPECT_EQ(rig.model.row(), row + 1);
      EXPECT_EQ(rig.model.scrolled(), 0);
    } else {
      EXPECT_EQ(rig.model.row(), 24);  // the screen scrolls up by one, as under DOS
      EXPECT_EQ(rig.model.scrolled(), 1);
    }
    // Kind 1 means the bottom row still has the frame's direct colour; the row scrolled in must
    // have kind 0, not the colour of the last cell written.
    EXPECT_EQ(rig.model.cell(0, 24).foreground.kind, row < 24 ? 1 : 0);  // a new, blank bottom row
  }
}

}  // namespace
