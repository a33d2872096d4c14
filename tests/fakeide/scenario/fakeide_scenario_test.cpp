// Whole runs of fakeide on the headless host: a key script in, the screen, the files and the speaker out.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fakeide/shell/fakeide.h"
#include "host/headless/headless_host.h"
#include "tests/support/key_script.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

using testing_support::keys;

// Runs in a fresh temporary directory, since the compile gag writes into the current one.
class Fakeide : public ::testing::Test {
 protected:
  int run(host::HeadlessHost& h) { return h.run(fakeide::run_fakeide); }

  testing_support::TempDir temp_;
  const fs::path& directory_ = temp_.path();
  testing_support::ScopedCurrentDirectory in_temp_{directory_};
};

bool is_farewell(const pc::TextScreen& screen) {
  for (int row = 1; row <= 25; ++row)
    for (int column = 1; column <= 80; ++column) {
      const pc::Cell c = screen.cell(column - 1, row - 1);
      if (c.attribute != 0x07) return false;
      const bool text_cell = (row <= 3 && column <= 37) || (row == 5 && column <= 50);
      if (!text_cell && c.character != ' ') return false;
    }
  return true;
}

TEST_F(Fakeide, EscOnTheSplashDoesNotEndButEscOnTheBarDoes) {
  host::HeadlessHost h(keys("Esc Esc"));
  EXPECT_EQ(run(h), 0);
  EXPECT_FALSE(h.script_ran_out());
  EXPECT_TRUE(is_farewell(h.machine().screen));
  EXPECT_TRUE(h.machine().screen.cursor_visible());
  EXPECT_TRUE(fs::is_empty(directory_));
}

TEST_F(Fakeide, EscInsideAPullDownOnlyClosesIt) {
  host::HeadlessHost h(keys("Enter Enter Esc"), host::KeptScreens::at_key_waits);
  run(h);
  EXPECT_TRUE(h.script_ran_out());  // still in the menus: the program waits for more
  ASSERT_GE(h.screens_at_key_waits().size(), 3u);
  const pc::TextScreen& bar = h.screens_at_key_waits()[1];
  const pc::TextScreen& after_esc = h.screens_at_key_waits().back();
  EXPECT_EQ(after_esc.memory, bar.memory);  // the File box and its help row are gone again
}

TEST_F(Fakeide, ChoosingACompileTargetWritesItsFile) {
  // c opens Compile, Enter opens "Да !", b picks " BAT-файл" (the first of the B items), x ends the gag.
  host::HeadlessHost h(keys("Enter c Enter b x Esc Esc Esc"));
  EXPECT_EQ(run(h), 0);
  EXPECT_FALSE(h.script_ran_out());
  ASSERT_TRUE(fs::exists(directory_ / "__FILE.BAT"));
  EXPECT_EQ(fs::file_size(directory_ / "__FILE.BAT"), 31u);
  EXPECT_FALSE(fs::exists(directory_ / "__FILE.BAK"));
  EXPECT_TRUE(is_farewell(h.machine().screen));
}

TEST_F(Fakeide, TheLastDictionaryLineRunsTheEditGag) {
  // File, its first item, then line 13 of the dictionary entry (End) carries the key of "Редактирование".
  host::HeadlessHost h(keys("Enter Enter Enter End Enter"));
  run(h);
  EXPECT_TRUE(h.script_ran_out());
  EXPECT_GE(h.machine().now(), pc::milliseconds(500 + 7000));  // the splash's pause and the searches'
  // The edit box's area is blank in black on blue afterwards.
  const pc::TextScreen& after = h.machine().screen;
  for (int column = 10; column <= 72; ++column)
    EXPECT_EQ(after.cell(column - 1, 15 - 1).attribute, 0x10) << column;
}

TEST_F(Fakeide, AnItemWithoutActionDoesNothing) {
  // Options, Set Device, its fourth line (key 8): Enter returns to the menu with nothing changed.
  host::HeadlessHost h(keys("Enter o Down Down Enter Down Down Down Enter"), host::KeptScreens::at_key_waits);
  run(h);
  const auto& screens = h.screens_at_key_waits();
  ASSERT_GE(screens.size(), 2u);
  EXPECT_EQ(screens[screens.size() - 1].memory, screens[screens.size() - 2].memory);
  EXPECT_EQ(h.machine().now(), pc::milliseconds(500));
}

TEST_F(Fakeide, EveryWatchNameChimesThePatternOne) {
  // Break/watch, the third watch name: a face of ten and a half seconds, then 40 notes at 782/586 Hz.
  host::HeadlessHost h(keys("Enter b Down Down Enter"));
  run(h);
  // What sounds is the speaker's state once all the port writes of one moment are done.
  std::vector<pc::SpeakerEvent> settled;
  for (const pc::SpeakerEvent& e : h.speaker_events()) {
    if (!settled.empty() && settled.back().at == e.at) settled.pop_back();
    settled.push_back(e);
  }
  std::vector<std::uint32_t> divisors;
  for (const pc::SpeakerEvent& e : settled)
    if (e.tone()) divisors.push_back(e.divisor);
  ASSERT_EQ(divisors.size(), 40u);
  EXPECT_EQ(divisors[0], 1193180u / 782);
  EXPECT_EQ(divisors[1], 1193180u / 586);
  EXPECT_EQ(h.machine().now(), pc::milliseconds(500 + 10500 + 2400));
}

TEST_F(Fakeide, RunningOutOfMemoryWhileBuildingEndsWithExitCodeOne) {
  for (std::size_t nth : {1u, 2u, 50u, 150u}) {
    host::HeadlessHost h(keys("Enter Esc"));
    h.machine().heap.fail_allocation(nth, true);
    std::string message;
    const int code = h.run([&](pc::Machine& machine) {
      try {
        return fakeide::run_fakeide(machine);
      } catch (const pc::PowerOff& off) {
        message = off.message;
        throw;
      }
    });
    EXPECT_EQ(code, 1) << nth;
    EXPECT_NE(message.find("out of memory"), std::string::npos) << nth;
  }
}

TEST_F(Fakeide, RunningOutOfMemoryWhileOpeningABoxEndsWithExitCodeOne) {
  host::HeadlessHost h(keys("Enter Enter Esc"), host::KeptScreens::at_key_waits);
  h.on_key_wait = [&, armed = false](pc::Machine& machine) mutable {
    if (h.screens_at_key_waits().size() == 2 && !armed) {  // the bar is up: the next box cannot be saved
      machine.heap.fail_allocation(1, true);
      armed = true;
    }
  };
  EXPECT_EQ(run(h), 1);
}

}  // namespace
