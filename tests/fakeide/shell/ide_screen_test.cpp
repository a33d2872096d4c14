/*
 * Checks the start-up picture: the about box over the IDE screen, and the IDE screen left once a
 * key has been pressed. Expected builds the wanted screen cell by cell, and paint_common_rows
 * gives it the parts that both pictures share. splash_then_ide is the program each run plays on a
 * headless host, whose key script answers the wait. describe_difference then turns a mismatch into
 * one readable line.
 */
#include "fakeide/shell/ide_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "host/headless/headless_host.h"
#include "tests/support/key_script.h"

namespace {

// The expected screen, painted by hand from the row table of the IDE screen.
struct Expected {
  // The helpers below take columns and rows from 1, as the row table does, and subtract 1 for the
  // screen's cells.
  pc::TextScreen screen;
  // All four bounds are inclusive.
  void fill(int left, int top, int right, int bottom, std::uint8_t attribute) {
    for (int row = top; row <= bottom; ++row)
      for (int column = left; column <= right; ++column)
        screen.set_cell(column - 1, row - 1, {' ', attribute});
  }
  // One byte makes one cell, so the text must be plain ASCII.
  void text(int column, int row, std::string_view s, std::uint8_t attribute) {
    // The last cell may be column 80 at most: a text of 78 characters from column 2 ends at 79 and
    // passes.
    ASSERT_LE(column - 1 + static_cast<int>(s.size()), pc::text_columns);
    for (char c : s) screen.set_cell(column++ - 1, row - 1, {static_cast<std::uint8_t>(c), attribute});
  }
};

constexpr std::string_view status = "Line 1     Col 1   Insert Indent          Unindent * C:NONAME.PAS";

// Later calls paint over earlier ones, so the order counts: row 2 turns blue with the rest before
// it turns grey, and words go on top of the fills.
void paint_common_rows(Expected& e) {
  e.fill(1, 1, 80, 1, 0x00);
  e.fill(1, 2, 80, 25, 0x11);
  e.fill(1, 2, 80, 2, 0x70);
  // The first word stands in one colour throughout as the highlighted one; the words after it get
  // a first letter in light red.
  e.text(5, 2, "File", 0x0F);
  struct Word {
    int column;
    std::string_view word;
  };
  for (const Word& w : {Word{14, "Edit"}, Word{22, "Run"}, Word{30, "Compile"}, Word{42, "Options"},
                        Word{54, "Debug"}, Word{65, "Break/watch"}}) {
    e.text(w.column, 2, w.word, 0x70);
    e.text(w.column, 2, w.word.substr(0, 1), 0x7C);
  }
  e.text(7, 3, status, 0x17);
  // Row 25: black on light grey from column 1 to 79, labels in light red, column 80 blue.
  e.text(2, 25, "  -Help    -Zoom    -Switch    -Trace    -Step    -Make     -Menu             ", 0x70);
  struct Label {
    int column;
    std::string_view label;
  };
  // The first label starts with a blank, so column 1 takes the label colour too and F1 itself
  // stands at column 2, right before "-Help" at 4.
  for (const Label& l : {Label{1, " F1"}, Label{11, "F5"}, Label{20, "F6"}, Label{31, "F7"}, Label{41, "F8"},
                         Label{50, "F9"}, Label{59, "F10"}})
    e.text(l.column, 25, l.label, 0x7C);
}

// Reports the first differing cell, row by row and counted from 1, or an empty string if all cells
// agree. The cursor is not compared.
std::string describe_difference(const pc::TextScreen& got, const pc::TextScreen& want) {
  for (int row = 0; row < pc::text_rows; ++row)
    for (int column = 0; column < pc::text_columns; ++column) {
      const pc::Cell g = got.cell(column, row), w = want.cell(column, row);
      if (g != w)
        return "first difference at column " + std::to_string(column + 1) + ", row " +
               std::to_string(row + 1) + ": got " + std::to_string(g.character) + "/" +
               std::to_string(g.attribute) + ", want " + std::to_string(w.character) + "/" +
               std::to_string(w.attribute);
    }
  return "";
}

using testing_support::keys;

int splash_then_ide(pc::Machine& machine) {
  console::Console con(machine);
  con.hide_cursor();
  fakeide::show_splash(con);
  fakeide::paint_ide_screen(con);
  return 0;
}

// Tests the expected screen and not the program, so that a slip in the hand-made row cannot pass
// unnoticed into the other tests.
TEST(IdeScreen, FunctionKeyRowReadsAsTheLabelsSay) {
  // The line and the labels overlaid: F1-Help at 2, F5-Zoom at 11, and so on, as the row table says.
  Expected e;
  paint_common_rows(e);
  std::string row;
  for (int column = 1; column <= 80; ++column)
    row += static_cast<char>(e.screen.cell(column - 1, 24).character);
  EXPECT_EQ(e.screen.cell(0, 24), (pc::Cell{' ', 0x7C}));
  EXPECT_EQ(e.screen.cell(78, 24).attribute, 0x70);
  EXPECT_EQ(e.screen.cell(79, 24), (pc::Cell{' ', 0x11}));  // column 80 stays blue
  for (auto [column, word] : {std::pair{2, "F1-Help"},
                              {11, "F5-Zoom"},
                              {20, "F6-Switch"},
                              {31, "F7-Trace"},
                              {41, "F8-Step"},
                              {50, "F9-Make"},
                              {59, "F10-Menu"}})
    EXPECT_EQ(row.substr(static_cast<std::size_t>(column - 1), std::string_view(word).size()), word);
}

TEST(IdeScreen, SplashShowsTheAboutBoxAndWaitsForOneKey) {
  host::HeadlessHost h(keys("Esc"), host::KeptScreens::at_key_waits);
  EXPECT_EQ(h.run(splash_then_ide), 0);
  EXPECT_FALSE(h.script_ran_out());
  // Must stay fatal, as the next line takes the first kept screen.
  ASSERT_EQ(h.screens_at_key_waits().size(), 1u);  // exactly one key, and Esc does not end anything
  const pc::TextScreen& splash = h.screens_at_key_waits()[0];

  Expected e;
  paint_common_rows(e);
  e.fill(21, 8, 60, 16, 0x70);
  // The about box is light grey without a frame; its text is ours, black on light grey, centred.
  for (int row = 8; row <= 16; ++row)
    for (int column = 21; column <= 60; ++column) {
      const pc::Cell c = splash.cell(column - 1, row - 1);
      EXPECT_EQ(c.attribute, 0x70) << column << "," << row;
      // Copying the box's own cells into the expected screen leaves the comparison below to judge
      // only what surrounds the box.
      e.screen.set_cell(column - 1, row - 1, c);
    }
  EXPECT_EQ(describe_difference(splash, e.screen), "");
  EXPECT_FALSE(splash.cursor_visible());
}

TEST(IdeScreen, AboutTextIsCentredInTheBox) {
  host::HeadlessHost h(keys("x"), host::KeptScreens::at_key_waits);
  h.run(splash_then_ide);
  const pc::TextScreen& splash = h.screens_at_key_waits().at(0);
  int lines = 0;
  for (int row = 8; row <= 16; ++row) {
    // Columns start at 21 here, so 0 can stand for "no character found".
    int first = 0, last = 0;
    for (int column = 21; column <= 60; ++column)
      if (splash.cell(column - 1, row - 1).character != ' ') {
        if (first == 0) first = column;
        last = column;
      }
    if (first == 0) continue;
    ++lines;
    // The box is 40 wide: a text of 20 at columns 31 to 50 has margins of 10 and 10, while one of
    // 21 can do no better than 9 and 10, hence the tolerance of 1.
    const int left_margin = first - 21, right_margin = 60 - last;
    EXPECT_LE(std::abs(left_margin - right_margin), 1) << "row " << row;
  }
  // Without this an empty box would pass, because blank rows are skipped.
  EXPECT_GE(lines, 2);
}

TEST(IdeScreen, AfterTheSplashTheAboutBoxIsGoneAndRowOneStaysBlack) {
  host::HeadlessHost h(keys("Enter"));
  h.run(splash_then_ide);
  Expected e;
  paint_common_rows(e);
  EXPECT_EQ(describe_difference(h.machine().screen, e.screen), "");
}

TEST(IdeScreen, TheAboutBoxComesHalfASecondAfterTheStatusLine) {
  host::HeadlessHost h(keys("Enter"));
  h.run(splash_then_ide);
  // This is the time of the whole run, so neither the key wait nor the repainting after it may add
  // to the half second.
  EXPECT_EQ(h.machine().now(), pc::milliseconds(500));
}

}  // namespace
