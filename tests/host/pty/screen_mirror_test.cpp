// The mirror and the composite: the shell's screen (libvterm) written into the machine's screen memory
// as a PC program writes it where it lies in the text screen, and shown exactly wherever a resident
// routine has not drawn or has put back what the shell wrote.
#include "host/pty/screen_mirror.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "host/pty/shell_screen.h"
#include "pc/machine.h"
#include "pc/virtual_clock.h"

namespace {

using host::CellColour;
using host::CellStyle;
using host::CellWidth;
using host::Frame;
using host::FrameCell;
using host::ScreenMirror;
using host::ShellScreen;

FrameCell cell_of(char32_t c, CellStyle style = {}, CellWidth width = CellWidth::single) {
  FrameCell cell;
  cell.text = {c};
  cell.style = style;
  cell.width = width;
  return cell;
}

CellStyle colours(CellColour foreground, CellColour background) {
  CellStyle style;
  style.foreground = foreground;
  style.background = background;
  return style;
}

struct MemoryCase {
  FrameCell exact;
  pc::Cell expected;
};

TEST(MemoryCell, AsAProgramOnThePcWritesIt) {
  CellStyle bold;
  bold.bold = true;
  CellStyle inverse;
  inverse.inverse = true;
  CellStyle blink;
  blink.blink = true;
  const auto rgb = [](int r, int g, int b) {
    return CellColour::direct(
        {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b)});
  };
  const MemoryCase cases[] = {
      {cell_of(U'A'), {'A', 0x07}},   // the terminal's colours are the PC's light grey on black
      {cell_of(0), {' ', 0x07}},      // a cell nothing was written to
      {cell_of(U'Ж'), {0x86, 0x07}},  // code page 866: А is 80h
      {cell_of(U'☺'), {0x01, 0x07}},
      {cell_of(U'■'), {0xFE, 0x07}},
      {cell_of(U'€'), {'?', 0x07}},  // not in the code page
      {cell_of(U'中', {}, CellWidth::wide_left), {0xFE, 0x07}},
      {cell_of(0, {}, CellWidth::wide_right), {0xFE, 0x07}},
      {cell_of(U'x', colours(rgb(0xAA, 0x55, 0x00), {})), {'x', 0x06}},   // the VGA's brown
      {cell_of(U'x', colours(CellColour::indexed(1), {})), {'x', 0x04}},  // ANSI red is VGA colour 4
      {cell_of(U'x', colours(CellColour::indexed(9), CellColour::indexed(4))), {'x', 0x1C}},
      {cell_of(U'x', colours(rgb(250, 250, 250), rgb(255, 255, 255))), {'x', 0x7F}},  // no bright background
      {cell_of(U'x', colours(CellColour::indexed(196), {})),
       {'x', 0x04}},  // FF0000: AA0000 is 85 away, FF5555 120
      {cell_of(U'x', colours(CellColour::indexed(243), {})),
       {'x', 0x08}},  // grey 767676: 555555 is nearer than AAAAAA
      {cell_of(U'x', bold), {'x', 0x0F}},
      {cell_of(U'x', inverse), {'x', 0x70}},
      {cell_of(U'x', blink), {'x', 0x87}},
  };
  for (const auto& c : cases) {
    const pc::Cell cell = host::memory_cell(c.exact);
    EXPECT_EQ(cell.character, c.expected.character) << "case " << (&c - cases);
    EXPECT_EQ(cell.attribute, c.expected.attribute) << "case " << (&c - cases);
  }
}

// The shell's screen, its mirror and a machine to hold the memory.
struct Rig {
  pc::VirtualClock clock;
  pc::Machine machine{clock};
  std::unique_ptr<ShellScreen> shell;
  ScreenMirror mirror;

  explicit Rig(int columns = pc::text_columns, int rows = pc::text_rows) {
    std::string error;
    shell = ShellScreen::create(columns, rows, error);
    EXPECT_NE(shell, nullptr) << error;
    take();
  }
  void write(std::string_view bytes) {
    shell->feed(bytes);
    take();
  }
  void take() { mirror.update(*shell, machine.screen); }
  void resize(int columns, int rows) {
    shell->resize(columns, rows);
    take();
  }
  // The composite made whole, which the one made again only where it changed must equal.
  Frame composite() {
    Frame whole = mirror.compose(machine.screen, machine.font);
    mirror.compose_into(incremental, machine.screen, machine.font);
    EXPECT_EQ(incremental, whole);
    return whole;
  }
  Frame incremental;
  // What a routine draws: its character in brown over the cell's own background and blink bit.
  void draw(int column, int row, std::uint8_t code) {
    const pc::Cell under = machine.screen.cell(column, row);
    machine.screen.set_cell(column, row, {code, static_cast<std::uint8_t>((under.attribute & 0xF0) | 0x06)});
  }
};

// The colours a cell shows, inverse taken into account.
CellColour shown_foreground(const FrameCell& cell) {
  return cell.style.inverse ? cell.style.background : cell.style.foreground;
}
CellColour shown_background(const FrameCell& cell) {
  return cell.style.inverse ? cell.style.foreground : cell.style.background;
}

const CellColour brown = CellColour::direct({0xAA, 0x55, 0x00});

TEST(ScreenMirror, CellsTheRoutineLeftAloneShowExactly) {
  Rig rig;
  rig.write("\x1b[38;2;1;2;3mX\x1b[38;5;200;48;5;17mY\x1b[0;1;3;4mB\x1b[0m中e\xcc\x81");
  const Frame frame = rig.composite();
  EXPECT_EQ(frame.at(0, 0).text[0], U'X');
  EXPECT_EQ(frame.at(0, 0).style.foreground, CellColour::direct({1, 2, 3}));
  EXPECT_EQ(frame.at(1, 0).style.foreground, CellColour::indexed(200));
  EXPECT_EQ(frame.at(1, 0).style.background, CellColour::indexed(17));
  EXPECT_TRUE(frame.at(2, 0).style.bold && frame.at(2, 0).style.italic && frame.at(2, 0).style.underline);
  EXPECT_EQ(frame.at(3, 0).text[0], U'中');
  EXPECT_EQ(frame.at(3, 0).width, CellWidth::wide_left);
  EXPECT_EQ(frame.at(4, 0).width, CellWidth::wide_right);
  EXPECT_EQ(frame.at(5, 0).text[0], U'e');
  EXPECT_EQ(frame.at(5, 0).text[1], U'\u0301');
  // Meanwhile the memory holds what a PC program would have written there.
  EXPECT_EQ(rig.machine.screen.cell(0, 0), (pc::Cell{'X', 0x00}));  // 010203 is nearest to black
  EXPECT_EQ(rig.machine.screen.cell(3, 0), (pc::Cell{0xFE, 0x07}));
  EXPECT_EQ(rig.machine.screen.cell(4, 0), (pc::Cell{0xFE, 0x07}));
}

TEST(ScreenMirror, ARoutinesCellShowsItsStandInInItsColourOverTheExactBackground) {
  Rig rig;
  rig.write("\x1b[48;2;10;20;30m    \x1b[0m\r\n\x1b[7;38;2;200;100;50;48;5;33mZZ");
  const std::array<std::uint8_t, 16> bits{};
  const char32_t stand_in[] = {U'▲'};
  rig.machine.font.load_user_patterns(0x1E, 1, 16, bits, stand_in);
  rig.draw(1, 0, 0x1E);
  rig.draw(0, 1, 0x1E);
  rig.draw(1, 1, 0x1F);  // a code without a loaded pattern shows as the code page has it
  const Frame frame = rig.composite();
  EXPECT_EQ(frame.at(1, 0).text[0], U'▲');
  EXPECT_EQ(shown_foreground(frame.at(1, 0)), brown);
  EXPECT_EQ(shown_background(frame.at(1, 0)), CellColour::direct({10, 20, 30}));
  // On an inverse cell the background it shows is its foreground colour.
  EXPECT_EQ(shown_foreground(frame.at(0, 1)), brown);
  EXPECT_EQ(shown_background(frame.at(0, 1)), CellColour::direct({200, 100, 50}));
  EXPECT_EQ(frame.at(1, 1).text[0], U'▼');
  EXPECT_EQ(frame.at(0, 0), rig.mirror.exact(0, 0));
  EXPECT_EQ(frame.at(2, 0), rig.mirror.exact(2, 0));
}

TEST(ScreenMirror, AWideCharacterIsOneCellForTheRoutine) {
  for (const int drawn_half : {0, 1}) {
    Rig rig;
    rig.write("\x1b[48;5;52m中\x1b[0m");
    const Frame before = rig.composite();
    const pc::Cell saved = rig.machine.screen.cell(drawn_half, 0);
    rig.draw(drawn_half, 0, 0x02);
    Frame frame = rig.composite();
    for (const int half : {0, 1}) {
      EXPECT_EQ(frame.at(half, 0).width, CellWidth::single) << drawn_half;
      EXPECT_EQ(shown_background(frame.at(half, 0)), CellColour::indexed(52)) << drawn_half;
    }
    EXPECT_EQ(frame.at(drawn_half, 0).text[0], U'☻');
    EXPECT_EQ(frame.at(1 - drawn_half, 0).text[0], U' ');
    // Put back, the character shows whole and exact again.
    rig.machine.screen.set_cell(drawn_half, 0, saved);
    frame = rig.composite();
    EXPECT_EQ(frame, before);
  }
}

TEST(ScreenMirror, ACellTheShellRewritesIsTheShellsAgain) {
  Rig rig;
  rig.write("abc");
  rig.draw(1, 0, 0x02);
  EXPECT_EQ(rig.composite().at(1, 0).text[0], U'☻');
  rig.write("\rxyz");
  EXPECT_EQ(rig.composite().at(1, 0).text[0], U'y');
  EXPECT_EQ(rig.machine.screen.cell(1, 0), (pc::Cell{'y', 0x07}));
}

TEST(ScreenMirror, InModeSevenTheRoutinesCellHasTheMonochromeLook) {
  Rig rig;
  rig.machine.screen.video_mode = 7;
  rig.write("\x1b[48;2;10;20;30mab");
  rig.machine.screen.set_cell(0, 0, {'R', 0x70});
  const FrameCell cell = rig.composite().at(0, 0);
  EXPECT_EQ(cell.text[0], U'R');
  EXPECT_TRUE(cell.style.inverse);
  EXPECT_EQ(cell.style.foreground, CellColour{});
  EXPECT_EQ(cell.style.background, CellColour{});
}

TEST(ScreenMirror, TheProgramsLinesBecomeTheShellsFirstLines) {
  Rig rig;
  pc::TextScreen& screen = rig.machine.screen;
  screen.set_cell(0, 0, {'H', 0x9C});  // light red on blue, blinking
  screen.set_cell(1, 0, {'i', 0x02});
  screen.set_cell(0, 1, {0x86, 0x07});
  screen.cursor_column = 1;
  screen.cursor_row = 1;
  rig.write(host::text_screen_bytes(screen, rig.machine.font, rig.shell->columns(), rig.shell->rows()));
  EXPECT_EQ(rig.shell->cell(0, 0).text[0], U'H');
  EXPECT_EQ(rig.shell->cell(0, 0).style.foreground, CellColour::direct({0xFF, 0x55, 0x55}));
  EXPECT_EQ(rig.shell->cell(0, 0).style.background, CellColour::direct({0x00, 0x00, 0xAA}));
  EXPECT_TRUE(rig.shell->cell(0, 0).style.blink);
  EXPECT_EQ(rig.shell->cell(1, 0).style.foreground, CellColour::direct({0x00, 0xAA, 0x00}));
  EXPECT_EQ(rig.shell->cell(0, 1).text[0], U'Ж');
  EXPECT_EQ(rig.shell->cursor_column(), 1);
  EXPECT_EQ(rig.shell->cursor_row(), 1);
  EXPECT_EQ(screen.cell(0, 0), (pc::Cell{'H', 0x9C}));  // the mirror wrote back what was there
}

TEST(ScreenMirror, ANarrowShellGetsOnlyTheProgramsCellsItHas) {
  // The banner's row is cut at the shell's edge instead of wrapping, and the cursor stays inside.
  Rig rig(4, 3);
  pc::TextScreen& screen = rig.machine.screen;
  for (int column = 0; column < 6; ++column)
    screen.set_cell(column, 0, {static_cast<std::uint8_t>('a' + column), 0x1E});
  screen.cursor_column = 6;
  screen.cursor_row = 0;
  rig.write(host::text_screen_bytes(screen, rig.machine.font, 4, 3));
  for (int column = 0; column < 4; ++column)
    EXPECT_EQ(rig.shell->cell(column, 0).text[0], static_cast<char32_t>(U'a' + column));
  EXPECT_EQ(rig.shell->cell(0, 1).text[0], 0u);
  EXPECT_EQ(rig.shell->cursor_row(), 0);
  EXPECT_EQ(rig.shell->cursor_column(), 3);
}

TEST(ScreenMirror, AWideShellKeepsTheTextScreenInItsTopLeft) {
  Rig rig(120, 40);
  std::string line;
  for (int i = 0; i < 110; ++i) line += static_cast<char>('0' + i % 10);
  rig.write(line + "\x1b[31;101H\x1b[38;2;9;8;7mfar");
  // The memory holds the top-left 80 x 25 cells: row 0 up to its 80th character, nothing of the rest.
  for (int column = 0; column < pc::text_columns; ++column)
    EXPECT_EQ(rig.machine.screen.cell(column, 0),
              (pc::Cell{static_cast<std::uint8_t>('0' + column % 10), 0x07}))
        << column;
  EXPECT_EQ(rig.machine.screen.cell(0, 1), (pc::Cell{' ', 0x07}));
  // The routine draws over the text screen, and the cells beyond it show exactly whatever it does.
  for (int column = 0; column < pc::text_columns; ++column) rig.draw(column, 0, 0x02);
  const Frame frame = rig.composite();
  ASSERT_EQ(frame.columns(), 120);
  ASSERT_EQ(frame.rows(), 40);
  EXPECT_EQ(frame.at(79, 0).text[0], U'☻');
  for (int column = 80; column < 110; ++column)
    EXPECT_EQ(frame.at(column, 0), rig.shell->cell(column, 0)) << column;
  EXPECT_EQ(frame.at(100, 30).text[0], U'f');
  EXPECT_EQ(frame.at(100, 30).style.foreground, CellColour::direct({9, 8, 7}));
  EXPECT_FALSE(rig.mirror.drawn(rig.machine.screen, 80, 0));
}

TEST(ScreenMirror, ASmallShellShowsNoneOfTheRoutinesCellsBeyondIt) {
  Rig rig(40, 12);
  rig.write("\x1b[48;2;0;64;0m\x1b[2J");
  for (const auto& [column, row] : {std::pair{10, 5}, std::pair{39, 11}, std::pair{40, 5}, std::pair{60, 5},
                                    std::pair{10, 12}, std::pair{79, 24}})
    rig.draw(column, row, 0x02);
  const Frame frame = rig.composite();
  ASSERT_EQ(frame.columns(), 40);
  ASSERT_EQ(frame.rows(), 12);
  EXPECT_EQ(frame.at(10, 5).text[0], U'☻');
  EXPECT_EQ(shown_background(frame.at(10, 5)), CellColour::direct({0, 64, 0}));
  EXPECT_EQ(frame.at(39, 11).text[0], U'☻');
  for (int row = 0; row < 12; ++row)
    for (int column = 0; column < 40; ++column)
      if (!(column == 10 && row == 5) && !(column == 39 && row == 11)) {
        EXPECT_EQ(frame.at(column, row), rig.shell->cell(column, row)) << column << ',' << row;
      }
  EXPECT_TRUE(rig.mirror.drawn(rig.machine.screen, 10, 5));
  EXPECT_FALSE(rig.mirror.drawn(rig.machine.screen, 60, 5));
  EXPECT_FALSE(rig.mirror.drawn(rig.machine.screen, 10, 12));
}

TEST(ScreenMirror, FollowsTheShellsScreenWhenItsSizeChanges) {
  Rig rig;
  rig.write("\x1b[1;75Hright\x1b[11;1Hlow\x1b[1;1Htop");
  EXPECT_EQ(rig.machine.screen.cell(76, 0).character, 'g');
  rig.draw(5, 20, 0x02);
  rig.resize(40, 12);
  // Shrunk: the memory beyond the shell's screen goes blank, whoever wrote there.
  EXPECT_EQ(rig.composite().columns(), 40);
  EXPECT_EQ(rig.composite().rows(), 12);
  EXPECT_EQ(rig.machine.screen.cell(76, 0), (pc::Cell{' ', 0x07}));
  EXPECT_EQ(rig.machine.screen.cell(5, 20), (pc::Cell{' ', 0x07}));
  EXPECT_EQ(rig.machine.screen.cell(0, 0).character, 't');
  EXPECT_EQ(rig.machine.screen.cell(0, 10).character, 'l');
  rig.resize(120, 40);
  // Grown: every cell of the text screen is the shell's again, as the memory says.
  const Frame frame = rig.composite();
  EXPECT_EQ(frame, rig.mirror.shell_frame());
  for (int row = 0; row < pc::text_rows; ++row)
    for (int column = 0; column < pc::text_columns; ++column)
      ASSERT_EQ(rig.machine.screen.cell(column, row), host::memory_cell(rig.shell->cell(column, row)))
          << column << ',' << row;
  EXPECT_EQ(frame.at(0, 0).text[0], U't');
}

TEST(ScreenMirror, ACellPutBackOverNewerOutputShowsAsTheShellDrewIt) {
  Rig rig;
  rig.write("\x1b[3;4H\x1b[1;3;38;2;200;30;40;48;2;5;6;7mA\x1b[0m");
  const FrameCell drawn_by_shell = rig.composite().at(3, 2);
  // The routine saves the word, draws, and the shell writes over it meanwhile.
  const pc::Cell saved = rig.machine.screen.cell(3, 2);
  rig.draw(3, 2, 0x02);
  rig.write("\x1b[3;4HB");
  EXPECT_EQ(rig.composite().at(3, 2).text[0], U'B');
  // Put back, the word is no longer the shell's latest, but what it was before that: the exact cell.
  rig.machine.screen.set_cell(3, 2, saved);
  EXPECT_EQ(rig.composite().at(3, 2), drawn_by_shell);
  EXPECT_EQ(rig.composite().at(3, 2).style.foreground, CellColour::direct({200, 30, 40}));
  EXPECT_FALSE(rig.mirror.drawn(rig.machine.screen, 3, 2));

  // After two changes only the latest two are known: a word from before them shows as the routine's.
  rig.write("\x1b[3;4HC");
  rig.machine.screen.set_cell(3, 2, saved);
  const FrameCell cell = rig.composite().at(3, 2);
  EXPECT_EQ(cell.text[0], U'A');
  EXPECT_EQ(shown_foreground(cell), CellColour::direct(pc::vga_colours[saved.attribute & 0x0F]));
  EXPECT_TRUE(rig.mirror.drawn(rig.machine.screen, 3, 2));
}

TEST(ScreenMirror, AWideCharacterPutBackOverNewerOutputShowsWhole) {
  Rig rig;
  rig.write("\x1b[48;5;52m中\x1b[0m");
  const Frame before = rig.composite();
  const pc::Cell left = rig.machine.screen.cell(0, 0);
  const pc::Cell right = rig.machine.screen.cell(1, 0);
  rig.draw(0, 0, 0x02);
  rig.draw(1, 0, 0x03);
  rig.write("\rxy");
  // One half back: it cannot show alone, so a blank in the character's colours stands there.
  rig.machine.screen.set_cell(1, 0, right);
  EXPECT_EQ(rig.composite().at(1, 0).text[0], U' ');
  EXPECT_EQ(shown_background(rig.composite().at(1, 0)), CellColour::indexed(52));
  rig.machine.screen.set_cell(0, 0, left);
  const Frame frame = rig.composite();
  EXPECT_EQ(frame.at(0, 0), before.at(0, 0));
  EXPECT_EQ(frame.at(1, 0), before.at(1, 0));
}

// A small resident routine: from its second tick on it walks a three-cell creature along row 5, saving
// what it covers and putting it back before each step, with loaded patterns and a click a step.
class WalkingRoutine {
 public:
  static constexpr std::uint8_t first_code = 0x01;
  explicit WalkingRoutine(pc::Machine& machine) : machine_(machine) {
    previous_ = machine.timer.user_tick();
    machine.timer.set_user_tick([this] { on_tick(); });
  }
  int column() const { return column_; }
  void stop() { stopped_ = true; }

 private:
  void on_tick() {
    ++ticks_;
    if (ticks_ == 2) {
      const std::array<std::uint8_t, 48> bits{};
      const char32_t stand_ins[] = {U'◢', U'█', U'◣'};
      machine_.font.load_user_patterns(first_code, 3, 16, bits, stand_ins);
    }
    if (ticks_ >= 2) {
      restore();
      if (!stopped_) {
        machine_.out(pc::Port::ppi_port_b, machine_.in(pc::Port::ppi_port_b) | 0x02);
        ++column_;
        for (int i = 0; i < 3; ++i) {
          const int column = column_ + i;
          saved_.push_back({column, machine_.screen.cell(column, 5)});
          const auto attribute =
              static_cast<std::uint8_t>((machine_.screen.cell(column, 5).attribute & 0xF0) | 0x06);
          machine_.screen.set_cell(column, 5, {static_cast<std::uint8_t>(first_code + i), attribute});
        }
      }
    }
    machine_.out(pc::Port::ppi_port_b, machine_.in(pc::Port::ppi_port_b) & ~0x02);
    if (previous_) previous_();
  }
  void restore() {
    while (!saved_.empty()) {
      machine_.screen.set_cell(saved_.back().first, 5, saved_.back().second);
      saved_.pop_back();
    }
  }

  pc::Machine& machine_;
  pc::TickVector previous_;
  int ticks_ = 0;
  int column_ = -1;
  bool stopped_ = false;
  std::vector<std::pair<int, pc::Cell>> saved_;
};

class Clicks : public pc::SpeakerListener {
 public:
  void on_speaker(const pc::SpeakerEvent& event) override {
    if (event.speaker_data) ++count;
  }
  int count = 0;
};

TEST(ScreenMirror, AResidentRoutineWalksOverTheShellsScreen) {
  Rig rig;
  Clicks clicks;
  rig.machine.speaker.add_listener(&clicks);
  rig.write("\x1b[6;1H\x1b[48;2;0;64;0;38;2;250;250;0mgreen field with text in it\x1b[0m\r\n$ ");
  int chained = 0;
  rig.machine.timer.set_user_tick([&] { ++chained; });
  WalkingRoutine routine(rig.machine);
  const Frame shell_only = rig.composite();
  for (std::uint64_t tick = 1; tick <= 12; ++tick) {
    rig.machine.timer.run_until(pc::Timer::tick_time(tick));
    if (tick == 6) rig.write("ok");  // the shell writes on elsewhere meanwhile
    const Frame frame = rig.composite();
    const int at = routine.column();
    for (int column = 0; column < pc::text_columns; ++column) {
      const FrameCell& cell = frame.at(column, 5);
      if (tick >= 2 && column >= at && column < at + 3) {
        EXPECT_EQ(cell.text[0], (std::array{U'◢', U'█', U'◣'})[column - at]) << tick << ':' << column;
        EXPECT_EQ(shown_foreground(cell), brown);
        EXPECT_EQ(shown_background(cell), CellColour::direct({0, 64, 0}));
      } else {
        EXPECT_EQ(cell, shell_only.at(column, 5)) << tick << ':' << column;
      }
    }
  }
  EXPECT_EQ(chained, 12);  // the handler found before runs after the routine, every tick
  EXPECT_EQ(clicks.count, 11);
  EXPECT_EQ(rig.composite().at(2, 6).text[0], U'o');
  routine.stop();
  rig.machine.timer.run_until(pc::Timer::tick_time(13));
  const Frame after = rig.composite();
  for (int column = 0; column < pc::text_columns; ++column)
    EXPECT_EQ(after.at(column, 5), shell_only.at(column, 5));
  rig.machine.speaker.remove_listener(&clicks);
}

}  // namespace
