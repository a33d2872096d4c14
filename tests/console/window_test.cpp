// The window, the attribute and teletype output.
#include <gtest/gtest.h>

#include <cstdint>

#include "console/console.h"
#include "tests/support/rig.h"

namespace {

using testing_rig::Rig;

// After the write at window column 3 the cursor stands in column 4, still counted from the
// window's left edge, and the refused move leaves it there.
TEST(ConsoleWindow, PositionsAreRelativeToTheWindow) {
  Rig r;
  r.con.set_window(10, 5, 30, 8);
  EXPECT_EQ(r.con.cursor_column(), 1);
  EXPECT_EQ(r.con.cursor_row(), 1);
  r.con.move_cursor(3, 2);
  r.con.write_char('x');
  EXPECT_EQ(r.cell(12, 6).character, 'x');
  EXPECT_EQ(r.con.cursor_column(), 4);
  r.con.move_cursor(22, 1);  // outside the window: ignored
  EXPECT_EQ(r.con.cursor_column(), 4);
  EXPECT_EQ(r.con.cursor_row(), 2);
}

// The window is columns 2 to 4 of rows 2 and 3, six cells; the other fourteen of the twenty looked
// at must keep the '#' and its attribute.
TEST(ConsoleWindow, ClearWindowBlanksOnlyTheWindowInTheCurrentAttribute) {
  Rig r;
  r.machine.screen.fill({'#', 0x07});
  r.con.set_window(2, 2, 4, 3);
  r.con.set_attribute(0x1E);
  r.con.clear_window();
  for (int row = 1; row <= 4; ++row)
    for (int column = 1; column <= 5; ++column) {
      const bool inside = column >= 2 && column <= 4 && row >= 2 && row <= 3;
      const pc::Cell expected = inside ? pc::Cell{' ', 0x1E} : pc::Cell{'#', 0x07};
      EXPECT_EQ(r.cell(column, row), expected) << column << "," << row;
    }
}

TEST(ConsoleOutput, WrapsAtTheRightEdgeAndScrollsOnTheLastLine) {
  Rig r;
  r.machine.screen.fill({'.', 0x07});
  r.con.set_window(5, 10, 8, 11);  // 4 columns, 2 rows
  r.con.set_attribute(0x4F);
  r.con.write_text("abcdef");
  EXPECT_EQ(r.text(5, 10, 4), "abcd");
  // The last two columns of the row keep the fill, because the cursor has entered the row but
  // nothing has been written there.
  EXPECT_EQ(r.text(5, 11, 4), "ef..");
  // Filling the last cell moves the cursor past it, and the window scrolls up at once.
  r.con.write_text("gh");
  EXPECT_EQ(r.text(5, 10, 4), "efgh");
  EXPECT_EQ(r.text(5, 11, 4), "    ");
  r.con.set_window(5, 10, 8, 11);
  // Nine letters for eight cells: the eighth fills the window and scrolls it, so "efgh" moves to
  // the top row and the ninth goes into a fresh row.
  r.con.write_text("abcdefghi");
  EXPECT_EQ(r.text(5, 10, 4), "efgh");
  EXPECT_EQ(r.text(5, 11, 4), "i   ");
  EXPECT_EQ(r.cell(6, 11).attribute, 0x4F);
  EXPECT_EQ(r.cell(4, 10).character, '.');  // outside the window nothing moved
  EXPECT_EQ(r.cell(9, 11).character, '.');
}

TEST(ConsoleOutput, ControlCharactersActAsOnATerminal) {
  Rig r;
  // The carriage return goes to column 1 without erasing, so the 'X' replaces just the 'a'.
  r.con.write_text("abc\rX");
  EXPECT_EQ(r.text(1, 1, 3), "Xbc");
  r.con.write_text("\n");
  EXPECT_EQ(r.con.cursor_row(), 2);
  EXPECT_EQ(r.con.cursor_column(), 2);  // a line feed keeps the column
  r.con.write_text("\b\bY");            // the second backspace stops at column 1
  EXPECT_EQ(r.cell(1, 2).character, 'Y');
  // Counts the speaker's events, so the test can tell that the bell sounded although the port is
  // silent again when the call returns.
  struct Count : pc::SpeakerListener {
    int events = 0;
    void on_speaker(const pc::SpeakerEvent&) override { ++events; }
  } count;
  r.machine.speaker.add_listener(&count);
  const pc::Nanos before = r.clock.now();
  r.con.write_char('\a');
  EXPECT_GT(count.events, 0);
  EXPECT_GT(r.clock.now(), before);
  EXPECT_EQ(r.machine.speaker.read_port_b() & 3, 0);  // the bell ends silent
  EXPECT_EQ(r.cell(3, 2).character, ' ');             // and writes nothing
}

// A line feed alone would keep the column, so each line needs the carriage return to start at
// column 1. Four lines in three rows leave the last three.
TEST(ConsoleOutput, LineFeedOnTheLastLineScrollsTheWindow) {
  Rig r;
  r.con.set_window(1, 1, 80, 3);
  r.con.write_text("one\r\ntwo\r\nthree\r\nfour");
  EXPECT_EQ(r.text(1, 1, 5), "two  ");
  EXPECT_EQ(r.text(1, 2, 5), "three");
  EXPECT_EQ(r.text(1, 3, 5), "four ");
}

// Row 2 is taken out, "r3" moves up into its place, and row 3, the window's last, is filled with
// blanks.
TEST(ConsoleOutput, DeleteLineMovesTheLinesBelowUp) {
  Rig r;
  r.con.write_text("r1\r\nr2\r\nr3");
  r.con.set_attribute(0x07);
  r.con.set_window(1, 1, 80, 3);
  r.con.move_cursor(1, 2);
  r.con.set_attribute(0x17);
  r.con.delete_line();
  EXPECT_EQ(r.text(1, 1, 2), "r1");
  EXPECT_EQ(r.text(1, 2, 2), "r3");
  EXPECT_EQ(r.cell(1, 3), (pc::Cell{' ', 0x17}));
}

// The numbers follow one another on the same row with no space between them, so a wrong width in
// one would shift all that come after. A width of 0 still writes -7 in full.
TEST(ConsoleOutput, NumbersAreRightAligned) {
  Rig r;
  r.con.write_int(42, 5);
  r.con.write_int(-7, 0);
  r.con.write_real(2011.9, 4, 2);
  r.con.write_real(0.0, 4, 2);
  r.con.write_real(525 / 100.0, 4, 2);
  EXPECT_EQ(r.text(1, 1, 22), "   42-72011.900.005.25");
}

struct ColourCase {
  std::uint8_t before;
  std::uint8_t value;
  std::uint8_t after;
};

class TextColour : public ::testing::TestWithParam<ColourCase> {};

TEST_P(TextColour, KeepsTheBackgroundAndSetsBlinkFromSixteenOn) {
  Rig r;
  r.con.set_attribute(GetParam().before);
  r.con.set_text_colour(GetParam().value);
  EXPECT_EQ(r.con.attribute(), GetParam().after);
}

// The background survives in each case: 0x10 with 16 gets foreground 0 and the blink bit, 0x90,
// and 0x4F with 31 keeps its 4 under that bit, 0xCF.
INSTANTIATE_TEST_SUITE_P(Cases, TextColour,
                         ::testing::Values(ColourCase{0x17, 15, 0x1F}, ColourCase{0x9F, 4, 0x14},
                                           ColourCase{0x10, 16, 0x90}, ColourCase{0x70, 143, 0xFF},
                                           ColourCase{0x4F, 31, 0xCF}, ColourCase{0x00, 255, 0x8F}));

TEST(ConsoleAttribute, BackColourAndIntensity) {
  Rig r;
  r.con.set_attribute(0x8E);
  // Starts from 0x8E, where the top bit is set already; the background bits are filled to 7, which
  // gives 0xFE.
  r.con.set_back_colour(15);
  EXPECT_EQ(r.con.attribute(), 0xFE);
  r.con.lower_intensity();
  EXPECT_EQ(r.con.attribute(), 0xF6);
  r.con.raise_intensity();
  EXPECT_EQ(r.con.attribute(), 0xFE);
}

// Column 3 of row 2 gets an attribute of its own, so a console that took a fixed default, or the
// colour of another cell, would not match 0x5A.
TEST(ConsoleStart, AttributeIsTheOneUnderTheCursor) {
  pc::VirtualClock clock;
  pc::Machine machine{clock};
  machine.screen.set_cell(3, 2, {'x', 0x5A});
  machine.screen.cursor_column = 3;
  machine.screen.cursor_row = 2;
  console::Console con(machine);
  EXPECT_EQ(con.attribute(), 0x5A);
}

}  // namespace
