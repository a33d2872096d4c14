// Keys: read_key with the pending scan code, and polling.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "console/console.h"
#include "tests/support/rig.h"

namespace {

using testing_rig::Rig;

TEST(ConsoleKeys, AKeyWithoutCharacterLeavesItsScanCodePending) {
  Rig r;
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
  pc::Keyboard* keyboard = nullptr;
  std::optional<pc::Keystroke> typed;
  pc::Nanos time{};
  pc::Nanos now() override { return time; }
  void wait_until(pc::Nanos t) override {
    time = std::max(time, t);
    if (typed) keyboard->push(*typed);
    typed.reset();
  }
  void wait_for_key() override { wait_until(time); }
};

TEST(ConsoleKeys, KeyPressedSeesAKeyTheHostReadsWhileItPolls) {
  InputWhileWaitingClock clock;
  pc::Machine machine{clock};
  clock.keyboard = &machine.keyboard;
  console::Console con(machine);
  EXPECT_FALSE(con.key_pressed());
  clock.typed = pc::Keystroke{'a', 0x1E};
  EXPECT_TRUE(con.key_pressed());
  EXPECT_EQ(clock.now(), pc::Nanos(0));  // looking for a key takes no time
  EXPECT_EQ(con.read_key(), 'a');
  EXPECT_FALSE(con.key_pressed());
}

}  // namespace
