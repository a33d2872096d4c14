/*
 * Drives console::Console against a simulated PC and checks the effects where the hardware would
 * show them: in screen cells, the speaker port, the keyboard queue and the clock. Apart from the
 * two tests that build their own machine, each one starts from a fresh Rig, calls the console
 * through r.con and reads the result from r.machine or r.clock, so no console state passes between
 * tests. The environment and the current directory belong to the whole process, so the tests that
 * change them put them back at the end.
 */
#include "console/console.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "tests/support/rig.h"

namespace {

using testing_rig::Rig;

// Window positions count from 1 at its top left corner: (3, 2) in a window that starts at (10, 5)
// is screen column 10 + 3 - 1 = 12 and row 5 + 2 - 1 = 6.
TEST(ConsoleWindow, PositionsAreRelativeToTheWindow) {
  Rig r;
  r.con.set_window(10, 5, 30, 8);
  EXPECT_EQ(r.con.cursor_column(), 1);
  EXPECT_EQ(r.con.cursor_row(), 1);
  r.con.move_cursor(3, 2);
  r.con.write_char('x');
  EXPECT_EQ(r.cell(12, 6).character, 'x');
  EXPECT_EQ(r.con.cursor_column(), 4);
  // Columns 10 to 30 make a window 21 wide, so 22 is the first column outside. The whole move is
  // dropped: the row stays 2 although row 1 would be valid.
  r.con.move_cursor(22, 1);  // outside the window: ignored
  EXPECT_EQ(r.con.cursor_column(), 4);
  EXPECT_EQ(r.con.cursor_row(), 2);
}

TEST(ConsoleWindow, ClearWindowBlanksOnlyTheWindowInTheCurrentAttribute) {
  Rig r;
  r.machine.screen.fill({'#', 0x07});
  r.con.set_window(2, 2, 4, 3);
  r.con.set_attribute(0x1E);
  r.con.clear_window();
  // The loops go one cell beyond the window on each side, so a clear that is off by one shows up.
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
  // Wrapping does not blank the row it enters, so the dots after "ef" are still those of the fill.
  EXPECT_EQ(r.text(5, 11, 4), "ef..");
  // Filling the last cell moves the cursor past it, and the window scrolls up at once.
  r.con.write_text("gh");
  EXPECT_EQ(r.text(5, 10, 4), "efgh");
  EXPECT_EQ(r.text(5, 11, 4), "    ");
  // Setting the window again sends the cursor back to its top left corner and leaves the text
  // alone. The first eight letters then fill both rows, the 'h' causes the scroll, and the 'i'
  // starts the new bottom row.
  r.con.set_window(5, 10, 8, 11);
  r.con.write_text("abcdefghi");
  EXPECT_EQ(r.text(5, 10, 4), "efgh");
  EXPECT_EQ(r.text(5, 11, 4), "i   ");
  // A blank cell that nothing was written to: the row scrolled in takes the current attribute, not
  // the 0x07 of the fill.
  EXPECT_EQ(r.cell(6, 11).attribute, 0x4F);
  EXPECT_EQ(r.cell(4, 10).character, '.');  // outside the window nothing moved
  EXPECT_EQ(r.cell(9, 11).character, '.');
}

// The steps build on each other: the 'X' leaves the cursor in column 2, and the line feed carries
// that column down to row 2, where the backspaces start.
TEST(ConsoleOutput, ControlCharactersActAsOnATerminal) {
  Rig r;
  r.con.write_text("abc\rX");
  EXPECT_EQ(r.text(1, 1, 3), "Xbc");
  r.con.write_text("\n");
  EXPECT_EQ(r.con.cursor_row(), 2);
  EXPECT_EQ(r.con.cursor_column(), 2);  // a line feed keeps the column
  r.con.write_text("\b\bY");            // the second backspace stops at column 1
  EXPECT_EQ(r.cell(1, 2).character, 'Y');
  struct Count : pc::SpeakerListener {
    int events = 0;
    void on_speaker(const pc::SpeakerEvent&) override { ++events; }
  } count;
  r.machine.speaker.add_listener(&count);
  // The bell lasts for a while on the machine's clock, so the time before it is kept for
  // comparison.
  const pc::Nanos before = r.clock.now();
  r.con.write_char('\a');
  EXPECT_GT(count.events, 0);
  EXPECT_GT(r.clock.now(), before);
  EXPECT_EQ(r.machine.speaker.read_port_b() & 3, 0);  // the bell ends silent
  EXPECT_EQ(r.cell(3, 2).character, ' ');             // and writes nothing
}

// The first two line feeds only move down to row 3; the third comes on the last row and pushes
// "one" out of the window.
TEST(ConsoleOutput, LineFeedOnTheLastLineScrollsTheWindow) {
  Rig r;
  r.con.set_window(1, 1, 80, 3);
  r.con.write_text("one\r\ntwo\r\nthree\r\nfour");
  EXPECT_EQ(r.text(1, 1, 5), "two  ");
  EXPECT_EQ(r.text(1, 2, 5), "three");
  EXPECT_EQ(r.text(1, 3, 5), "four ");
}

TEST(ConsoleOutput, DeleteLineMovesTheLinesBelowUp) {
  Rig r;
  r.con.write_text("r1\r\nr2\r\nr3");
  r.con.set_attribute(0x07);
  r.con.set_window(1, 1, 80, 3);
  r.con.move_cursor(1, 2);
  // The attribute changes after the text is written, so the blank row that enters at the bottom
  // shows which one delete_line uses: the current one.
  r.con.set_attribute(0x17);
  r.con.delete_line();
  EXPECT_EQ(r.text(1, 1, 2), "r1");
  EXPECT_EQ(r.text(1, 2, 2), "r3");
  EXPECT_EQ(r.cell(1, 3), (pc::Cell{' ', 0x17}));
}

// The width is a minimum and cuts nothing off: 42 is padded to five places, while 2011.90 takes
// seven although four were asked for. Together the five numbers fill 5 + 2 + 7 + 4 + 4 = 22
// columns.
TEST(ConsoleOutput, NumbersAreRightAligned) {
  Rig r;
  r.con.write_int(42, 5);
  r.con.write_int(-7, 0);
  r.con.write_real(2011.9, 4, 2);
  r.con.write_real(0.0, 4, 2);
  r.con.write_real(525 / 100.0, 4, 2);
  EXPECT_EQ(r.text(1, 1, 22), "   42-72011.900.005.25");
}

// The attribute before the call, the colour passed to set_text_colour, and the attribute expected
// after it.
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

// The low four bits of the value become the foreground, and a value of 16 or more sets the top
// bit: 143 is 0x8F, so 0x70 becomes 0xFF. A value below 16 clears that bit, as 4 does in turning
// 0x9F into 0x14.
INSTANTIATE_TEST_SUITE_P(Cases, TextColour,
                         ::testing::Values(ColourCase{0x17, 15, 0x1F}, ColourCase{0x9F, 4, 0x14},
                                           ColourCase{0x10, 16, 0x90}, ColourCase{0x70, 143, 0xFF},
                                           ColourCase{0x4F, 31, 0xCF}, ColourCase{0x00, 255, 0x8F}));

// Setting the background leaves the low digit E alone. The intensity is bit 3 of the attribute:
// clearing it turns E into 6, and setting it again gives E back.
TEST(ConsoleAttribute, BackColourAndIntensity) {
  Rig r;
  r.con.set_attribute(0x8E);
  r.con.set_back_colour(15);
  EXPECT_EQ(r.con.attribute(), 0xFE);
  r.con.lower_intensity();
  EXPECT_EQ(r.con.attribute(), 0xF6);
  r.con.raise_intensity();
  EXPECT_EQ(r.con.attribute(), 0xFE);
}

TEST(ConsoleKeys, AKeyWithoutCharacterLeavesItsScanCodePending) {
  Rig r;
  // A character of 0 marks a key that has only a scan code, which takes two reads; the pair {0, 0}
  // is read as the single character 3. Once the typed keys are used up, read_key throws and does
  // not wait for more.
  r.type({{0, 0x48}, {'a', 0x1E}, {0, 0}});
  EXPECT_EQ(r.con.read_key(), 0);
  EXPECT_TRUE(r.con.key_pressed());
  EXPECT_EQ(r.con.read_key(), 0x48);
  EXPECT_EQ(r.con.read_key(), 'a');
  EXPECT_EQ(r.con.read_key(), 3);  // Ctrl-Break
  EXPECT_THROW(r.con.read_key(), pc::PowerOff);
}

// A clock like a real host's: it reads the user's input only when it is asked to let time pass.
struct InputWhileWaitingClock : pc::Clock {
  // Filled in after the machine is built, since the machine needs the clock first. It is not
  // touched until a keystroke has been set in typed.
  pc::Keyboard* keyboard = nullptr;
  std::optional<pc::Keystroke> typed;
  pc::Nanos time{};
  pc::Nanos now() override { return time; }
  void wait_until(pc::Nanos t) override {
    // A target that already lies in the past leaves the time as it is; the clock does not run
    // backwards.
    time = std::max(time, t);
    if (typed) keyboard->push(*typed);
    // Emptied after the push, so one keystroke is delivered once however often the console waits.
    typed.reset();
  }
  // Waiting until the present moment hands over the keystroke without moving the time.
  void wait_for_key() override { wait_until(time); }
};

TEST(ConsoleKeys, KeyPressedSeesAKeyTheHostReadsWhileItPolls) {
  InputWhileWaitingClock clock;
  pc::Machine machine{clock};
  clock.keyboard = &machine.keyboard;
  console::Console con(machine);
  EXPECT_FALSE(con.key_pressed());
  clock.typed = pc::Keystroke{'a', 0x1E};
  // The keystroke still sits in the clock and not in the keyboard, so key_pressed finds it only if
  // it lets the clock wait before it looks.
  EXPECT_TRUE(con.key_pressed());
  EXPECT_EQ(clock.now(), pc::Nanos(0));  // looking for a key takes no time
  EXPECT_EQ(con.read_key(), 'a');
  EXPECT_FALSE(con.key_pressed());
}

// The divisor counts only where the tone sounds; the silent cases leave it at 0 and the test does
// not compare it.
struct Tone {
  unsigned hz;
  bool sounds;
  std::uint32_t divisor;
};

class SpeakerOn : public ::testing::TestWithParam<Tone> {};

TEST_P(SpeakerOn, SendsTheDivisorAboveEighteenHertz) {
  Rig r;
  r.con.speaker_on(GetParam().hz);
  // Bit 0 of the port opens the gate of timer channel 2 and bit 1 lets its output through to the
  // speaker, so a tone needs both.
  EXPECT_EQ((r.machine.speaker.read_port_b() & 3) == 3, GetParam().sounds);
  if (GetParam().sounds) {
    EXPECT_EQ(r.machine.speaker.divisor(), GetParam().divisor);
  }
  r.con.speaker_off();
  EXPECT_EQ(r.machine.speaker.read_port_b() & 3, 0);
}

// The divisor is 1193180 / hz without its fraction: 19 Hz gives 62798. For 18 Hz it would be
// 66287, more than the timer's 16 bits hold, so that call stays silent, as does 0, which has no
// quotient.
INSTANTIATE_TEST_SUITE_P(Cases, SpeakerOn,
                         ::testing::Values(Tone{18, false, 0}, Tone{0, false, 0}, Tone{19, true, 62798},
                                           Tone{1044, true, 1142}, Tone{782, true, 1525},
                                           Tone{1193180, true, 1}));

TEST(ConsoleSpeaker, ASecondToneKeepsTheGateAndChangesOnlyTheDivisor) {
  Rig r;
  struct Log : pc::SpeakerListener {
    std::vector<pc::SpeakerEvent> events;
    void on_speaker(const pc::SpeakerEvent& e) override { events.push_back(e); }
  } log;
  r.machine.speaker.add_listener(&log);
  r.con.speaker_on(586);
  r.clock.wait_until(pc::milliseconds(60));
  r.con.speaker_on(782);
  // Stops the test here if nothing was logged, because back() on an empty vector is undefined.
  ASSERT_FALSE(log.events.empty());
  EXPECT_TRUE(log.events.back().tone());
  EXPECT_EQ(log.events.back().divisor, 1193180u / 782);
  EXPECT_EQ(log.events.back().at, pc::milliseconds(60));
}

TEST(ConsoleClock, DelayAdvancesTheClockExactly) {
  Rig r;
  r.con.delay_ms(1500);
  EXPECT_EQ(r.clock.now(), pc::milliseconds(1500));
  r.con.delay_ms(0);
  EXPECT_EQ(r.clock.now(), pc::milliseconds(1500));
}

TEST(ConsoleClock, GetTimeCountsFromTheTimeOfDayAtPowerOn) {
  Rig r;
  // 23:59:58 and 1.25 seconds make 23:59:59.25, hence the 25 hundredths; one more second passes
  // midnight and the hour starts again at 0.
  r.machine.set_time_of_day_at_power_on(std::chrono::hours(23) + std::chrono::minutes(59) +
                                        std::chrono::seconds(58));
  r.con.delay_ms(1250);
  const pc::TimeOfDay t = r.con.get_time();
  EXPECT_EQ(t.hour, 23);
  EXPECT_EQ(t.minute, 59);
  EXPECT_EQ(t.second, 59);
  EXPECT_EQ(t.hundredths, 25);
  r.con.delay_ms(1000);
  EXPECT_EQ(r.con.get_time().hour, 0);  // past midnight
}

TEST(ConsoleEnvironment, GetEnvIgnoresCase) {
  Rig r;
  ::setenv("PRANKS_TEST_VARIABLE", "value", 1);
  EXPECT_EQ(r.con.get_env("pranks_test_Variable"), "value");
  // An unset variable reads as an empty string.
  EXPECT_EQ(r.con.get_env("PRANKS_NO_SUCH_VARIABLE"), "");
  ::unsetenv("PRANKS_TEST_VARIABLE");
}

TEST(ConsoleEnvironment, FindOnPathLooksInTheCurrentDirectoryThenTheList) {
  namespace fs = std::filesystem;
  Rig r;
  // The process number in the name keeps test runs that overlap out of each other's directories.
  const fs::path base = fs::temp_directory_path() / ("console_path_" + std::to_string(::getpid()));
  fs::create_directories(base / "cwd");
  fs::create_directories(base / "a");
  fs::create_directories(base / "b");
  std::ofstream(base / "b" / "target.txt") << "x";
  // The same name in both directories shows that the order of the list decides: first a, then b,
  // and the other way round in the reversed list below, which also uses a colon as separator.
  std::ofstream(base / "a" / "both.txt") << "x";
  std::ofstream(base / "b" / "both.txt") << "x";
  const fs::path old = fs::current_path();
  fs::current_path(base / "cwd");
  const std::string list = (base / "a").string() + ";" + (base / "b").string();
  EXPECT_EQ(r.con.find_on_path("target.txt", list), (base / "b" / "target.txt").string());
  EXPECT_EQ(r.con.find_on_path("both.txt", list), (base / "a" / "both.txt").string());
  EXPECT_EQ(r.con.find_on_path("both.txt", (base / "b").string() + ":" + (base / "a").string()),
            (base / "b" / "both.txt").string());
  EXPECT_EQ(r.con.find_on_path("missing.txt", list), "");
  std::ofstream("here.txt") << "x";
  EXPECT_EQ(r.con.find_on_path("here.txt", list), (base / "cwd" / "here.txt").string());
  // With an empty list only the current directory is left, and target.txt is not in it.
  EXPECT_EQ(r.con.find_on_path("target.txt", ""), "");
  // A directory given relative to the current one still yields the file's full name.
  const fs::path cwd = fs::current_path();
  EXPECT_EQ(r.con.find_on_path("target.txt", "../a;../b"), (cwd.parent_path() / "b" / "target.txt").string());
  // Leave the directory before removing it, so that the process is not left in one that no longer
  // exists.
  fs::current_path(old);
  fs::remove_all(base);
}

// The write starts two cells before the end of row 3, so its third letter lands in column 1 of row
// 4.
TEST(ConsoleCells, WriteAtSaveAndRestoreRectangle) {
  Rig r;
  r.machine.screen.fill({'.', 0x07});
  r.con.write_at("abc", 3, 79, 0x1F);  // runs on into the next row: nothing is clipped
  EXPECT_EQ(r.cell(79, 3), (pc::Cell{'a', 0x1F}));
  EXPECT_EQ(r.cell(80, 3), (pc::Cell{'b', 0x1F}));
  EXPECT_EQ(r.cell(1, 4), (pc::Cell{'c', 0x1F}));
  r.con.write_at("zz", 25, 80, 0x1F);  // the end of screen memory: only what fits
  EXPECT_EQ(r.cell(80, 25).character, 'z');

  auto saved = r.con.save_rectangle(78, 3, 80, 4);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->size(), 3u * 2 * 2);
  // Overwrites all six cells of the rectangle, so each of those checked below must come from the
  // saved copy.
  r.con.write_at("XXX", 3, 78, 0x70);
  r.con.write_at("XXX", 4, 78, 0x70);
  r.con.restore_rectangle(78, 3, 80, 4, *saved);
  EXPECT_EQ(r.cell(78, 3), (pc::Cell{'.', 0x07}));
  EXPECT_EQ(r.cell(80, 3), (pc::Cell{'b', 0x1F}));
  EXPECT_EQ(r.cell(80, 4), (pc::Cell{'.', 0x07}));

  r.con.heap().fail_allocation(1);
  EXPECT_FALSE(r.con.save_rectangle(1, 1, 2, 2));
  EXPECT_TRUE(r.con.save_rectangle(1, 1, 2, 2));
}

TEST(ConsoleCells, CursorStateRoundTripsAndHideShowUseTheModesShape) {
  Rig r;
  r.con.place_cursor(40, 12);
  const console::CursorState state = r.con.cursor_state();
  EXPECT_EQ(state.column, 40);
  EXPECT_EQ(state.row, 12);
  r.con.hide_cursor();
  EXPECT_FALSE(r.machine.screen.cursor_visible());
  r.con.place_cursor(1, 1);
  r.con.restore_cursor_state(state);
  EXPECT_EQ(r.con.cursor_state().column, 40);
  EXPECT_TRUE(r.machine.screen.cursor_visible());
  r.machine.screen.video_mode = 7;
  r.con.show_cursor();
  EXPECT_EQ(r.machine.screen.cursor_shape, (pc::CursorShape{11, 12}));
}

// The colour adjustment for black-and-white and monochrome modes, against the grey mapping written out
// by hand: T(0)=0, T(1)=1, T(2..13)=7, T(14,15)=15.
struct AdjustCase {
  std::uint8_t mode;
  std::uint8_t in;
  std::uint8_t out;
};

class AdjustColour : public ::testing::TestWithParam<AdjustCase> {};

TEST_P(AdjustColour, MapsAsTheAdapterShows) {
  Rig r;
  r.machine.screen.video_mode = GetParam().mode;
  EXPECT_EQ(r.con.adjust_colour(GetParam().in), GetParam().out);
}

// Mode 7 ends in fewer combinations than the grey mapping: 0x2F maps to 0x7F, and a background of
// 7 is shown as 0x70 whatever the foreground. 0x1F maps to itself, and its background 1 drops to
// 0, which leaves 0x0F. The top bit is kept, as 0xF0 shows.
INSTANTIATE_TEST_SUITE_P(Cases, AdjustColour,
                         ::testing::Values(AdjustCase{3, 0x2F, 0x2F}, AdjustCase{3, 0x9C, 0x9C},
                                           AdjustCase{2, 0x2F, 0x7F}, AdjustCase{0, 0x1E, 0x1F},
                                           AdjustCase{2, 0xC1, 0xF1}, AdjustCase{7, 0x70, 0x70},
                                           AdjustCase{7, 0x2F, 0x70}, AdjustCase{7, 0x1F, 0x0F},
                                           AdjustCase{7, 0x0F, 0x0F}, AdjustCase{7, 0x00, 0x00},
                                           AdjustCase{7, 0x07, 0x07}, AdjustCase{7, 0x47, 0x70},
                                           AdjustCase{7, 0xF0, 0xF0}));

TEST(AdjustColourAdapter, InColorCardKeepsColours) {
  Rig r;
  r.machine.screen.video_mode = 7;
  r.machine.adapter = pc::Adapter::hercules_incolor;
  EXPECT_EQ(r.con.adjust_colour(0x2F), 0x2F);
}

// The cell and the cursor are set before the console exists, since it is the constructor that
// picks up the attribute; a Rig comes with its console already built.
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
