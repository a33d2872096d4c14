/*
 * Runs small programs on HeadlessHost and checks when scripted keys reach them, what the host
 * records of the screen and the speaker, and how a run ends. A test builds the host with or
 * without a key script, gives run a function over the pc::Machine, then looks at captured
 * variables or at the host. Times come from machine.now() and are compared exactly. A program that
 * asks for a key after the script has ended does not get control back: run itself returns 0. The
 * last test needs no host and formats a pc::TextScreen directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "host/headless/headless_host.h"
#include "tests/support/key_script.h"

namespace {

using testing_support::keys;

struct Seen {
  std::uint8_t key;
  // The machine's time when read_key returned, counted from the start of the run.
  long at_ms;
};

// A wait counts from the key before it, not from the moment the program asks: counted from the
// request, b would come at 13000 ms. c has no wait and follows at once, so it carries the same
// time as b.
TEST(HeadlessHost, KeysWithoutWaitComeWhenAskedAndWaitedKeysAtTheirTime) {
  host::HeadlessHost h(keys("a wait 10s b c"));
  std::vector<Seen> seen;
  h.run([&](pc::Machine& machine) {
    console::Console con(machine);
    for (int i = 0; i < 3; ++i) {
      if (i == 1) con.delay_ms(3000);  // busy for 3 s: b still comes 10 s after a
      const std::uint8_t key = con.read_key();
      // now() counts nanoseconds, a million to the millisecond.
      seen.push_back({key, static_cast<long>(machine.now().count() / 1000000)});
    }
    return 0;
  });
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].key, 'a');
  EXPECT_EQ(seen[0].at_ms, 0);
  EXPECT_EQ(seen[1].key, 'b');
  EXPECT_EQ(seen[1].at_ms, 10000);
  EXPECT_EQ(seen[2].key, 'c');
  EXPECT_EQ(seen[2].at_ms, 10000);
}

// The keys fall due at 1 s and 2 s, both inside the 5 s delay, and reach the keyboard buffer
// though nobody reads them.
TEST(HeadlessHost, KeysTypedDuringADelayWaitInTheBuffer) {
  host::HeadlessHost h(keys("wait 1s x wait 1s y"));
  std::size_t buffered = 0;
  h.run([&](pc::Machine& machine) {
    console::Console con(machine);
    con.delay_ms(5000);
    buffered = machine.keyboard.size();
    return 0;
  });
  EXPECT_EQ(buffered, 2u);
}

// The first read gets x; the second finds the script empty and ends the run, so the 5 is never
// returned. Two screens are kept, one for the wait that x answered and one for the wait that ended
// the run.
TEST(HeadlessHost, TheEndOfTheScriptSwitchesTheMachineOff) {
  host::HeadlessHost h(keys("x"), host::KeptScreens::at_key_waits);
  int reads = 0;
  const int code = h.run([&](pc::Machine& machine) {
    console::Console con(machine);
    for (;;) {
      con.read_key();
      ++reads;
    }
    return 5;
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(h.script_ran_out());
  EXPECT_EQ(reads, 1);
  EXPECT_EQ(h.screens_at_key_waits().size(), 2u);
}

// Types a long text and marks the screen with the count of keys read, so that every key wait shows a
// screen of its own.
int read_and_count(pc::Machine& machine) {
  console::Console con(machine);
  // The count is a byte and wraps from 255 to 0, so after 5000 keys the cell holds 5000 - 19 x 256
  // = 136.
  for (std::uint8_t count = 0;; ++count) {
    machine.screen.set_cell(0, 0, {count, 0x07});
    con.read_key();
  }
}

// The program returns 7 at once without reading a key. With a tick routine installed, the machine
// runs on through both waits, 2 s + 3 s; without one, time stays at zero. The exit code is the
// same either way.
TEST(HeadlessHost, AResidentRoutineRunsOnThroughTheWaitsLeftInTheScript) {
  for (const bool resident : {false, true}) {
    host::HeadlessHost h(keys("x wait 2s y wait 3s"));
    int ticks = 0;
    EXPECT_EQ(h.run([&](pc::Machine& machine) {
      if (resident) machine.timer.set_user_tick([&] { ++ticks; });
      return 7;
    }),
              7);
    // 5 s of ticks at 1193182 / 65536 Hz: 91.03 of them.
    EXPECT_EQ(ticks, resident ? 91 : 0) << resident;
    EXPECT_EQ(h.machine().now(), resident ? pc::Nanos(std::chrono::seconds(5)) : pc::Nanos(0)) << resident;
  }
}

TEST(HeadlessHost, KeepsTheScreensAtKeyWaitsOnlyWhenAsked) {
  const std::string text(5000, 'x');
  host::HeadlessHost scripted(keys('"' + text + '"'));
  EXPECT_EQ(scripted.run(read_and_count), 0);
  EXPECT_TRUE(scripted.script_ran_out());
  EXPECT_TRUE(scripted.screens_at_key_waits().empty());
  EXPECT_EQ(scripted.machine().screen.cell(0, 0).character, 5000 % 256);  // every key was read

  host::HeadlessHost checked(keys("\"abc\""), host::KeptScreens::at_key_waits);
  checked.run(read_and_count);
  const auto& screens = checked.screens_at_key_waits();
  ASSERT_EQ(screens.size(), 4u);  // before each of the three keys, and once the script has run out
  // Screen i was taken when i keys had been read.
  for (std::size_t i = 0; i < screens.size(); ++i) EXPECT_EQ(screens[i].cell(0, 0).character, i);
}

// 1439 minutes are 86340 s, and one more minute makes 86400 s. The loop ends when the script does.
TEST(HeadlessHost, AScriptMayWaitADay) {
  host::HeadlessHost h(keys("wait 1439m x wait 1m y"));
  std::vector<long> seen_at_s;
  h.run([&](pc::Machine& machine) {
    console::Console con(machine);
    for (;;) {
      con.read_key();
      seen_at_s.push_back(static_cast<long>(machine.now().count() / 1'000'000'000));
    }
    return 0;
  });
  EXPECT_EQ(seen_at_s, (std::vector<long>{86'340, 86'400}));
}

TEST(HeadlessHost, RecordsTheSpeakerAndRunsTheTimer) {
  host::HeadlessHost h;
  int ticks = 0;
  // Installed from outside, before the run starts.
  h.machine().timer.set_user_tick([&] { ++ticks; });
  EXPECT_EQ(h.run([](pc::Machine& machine) {
    console::Console con(machine);
    con.speaker_on(1000);
    con.delay_ms(1000);
    con.speaker_off();
    return 7;
  }),
            7);
  // The program never asks for a key, so the missing script is not noticed.
  EXPECT_FALSE(h.script_ran_out());
  // One second at about 18.2 Hz holds 18 whole ticks.
  EXPECT_EQ(ticks, 18);
  ASSERT_GE(h.speaker_events().size(), 2u);
  // Indexed from the end, so earlier events do not matter: the tone comes last but one, then the
  // silence.
  EXPECT_TRUE(h.speaker_events()[h.speaker_events().size() - 2].tone());
  EXPECT_FALSE(h.speaker_events().back().tone());
  EXPECT_EQ(h.speaker_events().back().at, pc::milliseconds(1000));
}

TEST(HeadlessScreen, TextAndAttributesAsLines) {
  pc::TextScreen screen;
  screen.set_cell(0, 0, {0x8F, 0x1E});    // П
  screen.set_cell(79, 24, {0xC9, 0x70});  // ╔
  screen.set_cell(1, 0, {0x01, 0x07});    // ☺
  const std::string text = host::screen_text(screen);
  // The space is the untouched third cell. Sizes come from the strings because these characters
  // take several bytes in UTF-8.
  EXPECT_EQ(text.substr(0, std::string("П☺ ").size()), "П☺ ");
  EXPECT_EQ(text.substr(text.size() - std::string("╔\n").size()), "╔\n");
  const std::string grid = host::attribute_grid(screen);
  // 25 rows of 80 cells, two hex digits a cell and a newline: 161 characters a row.
  EXPECT_EQ(grid.size(), 25u * 161);
  EXPECT_EQ(grid.substr(0, 4), "1E07");
  EXPECT_EQ(grid.substr(grid.size() - 3), "70\n");
}

}  // namespace
