#include "fakeide/shell/dispatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "fakeide/tree/menu_keys.h"
#include "host/headless/headless_host.h"
#include "tests/support/key_script.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

using testing_support::keys;
namespace menu_keys = fakeide::menu_keys;

// The keys that run a gag; every other one does nothing.
constexpr std::int32_t gag_keys[] = {menu_keys::edit,        menu_keys::ascii,         menu_keys::set_path,
                                     menu_keys::screen_runs, menu_keys::user_runs,     menu_keys::watch_chime,
                                     menu_keys::big_ben,     menu_keys::moscow_chimes, menu_keys::small_ben};

// The divisors of the tones the speaker sounded, once all the port writes of each moment are done.
std::vector<std::uint32_t> tones(const std::vector<pc::SpeakerEvent>& events) {
  std::vector<pc::SpeakerEvent> settled;
  for (const pc::SpeakerEvent& e : events) {
    if (!settled.empty() && settled.back().at == e.at) settled.pop_back();
    settled.push_back(e);
  }
  std::vector<std::uint32_t> divisors;
  for (const pc::SpeakerEvent& e : settled)
    if (e.tone()) divisors.push_back(e.divisor);
  return divisors;
}

pc::TextScreen marked_screen() {
  pc::TextScreen screen;
  screen.fill({'#', 0x1E});
  return screen;
}

// Each case runs in a fresh temporary directory, since the compile targets write into the current one.
class Dispatch : public ::testing::Test {
 protected:
  // Runs one menu key on a screen full of marks; the host's script holds the keys the gag may read.
  void run(host::HeadlessHost& h, std::int32_t menu_key) {
    h.machine().screen = marked_screen();
    h.run([&](pc::Machine& machine) {
      console::Console con(machine);
      fakeide::dispatch_menu_key(con, menu_key);
      return 0;
    });
  }
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory_)) names.push_back(entry.path().filename());
    return names;
  }

  testing_support::TempDir temp_;
  const fs::path& directory_ = temp_.path();
  testing_support::ScopedCurrentDirectory in_temp_{directory_};
};

TEST_F(Dispatch, KeysWithoutAGagDoNothing) {
  std::vector<std::int32_t> idle_keys = {-1, 90, 91, 255, 1000};
  for (std::int32_t key = 0; key < menu_keys::first_compile_target; ++key)
    if (std::find(std::begin(gag_keys), std::end(gag_keys), key) == std::end(gag_keys))
      idle_keys.push_back(key);
  for (std::int32_t key : idle_keys) {
    host::HeadlessHost h;
    run(h, key);
    EXPECT_FALSE(h.script_ran_out()) << "key " << key << " waited for a key";
    EXPECT_EQ(h.machine().now(), pc::Nanos{}) << "key " << key;
    EXPECT_EQ(h.machine().screen.memory, marked_screen().memory) << "key " << key;
    EXPECT_TRUE(h.speaker_events().empty()) << "key " << key;
    EXPECT_TRUE(files().empty()) << "key " << key;
  }
}

TEST_F(Dispatch, KeysWithAGagRunOne) {
  // Every one of them waits, sounds, draws or writes: none returns as if nothing were there.
  for (std::int32_t key : {menu_keys::edit, menu_keys::ascii, menu_keys::set_path, menu_keys::screen_runs,
                           menu_keys::user_runs}) {
    host::HeadlessHost h;
    run(h, key);
    const bool something = h.script_ran_out() || h.machine().now() != pc::Nanos{} ||
                           h.machine().screen.memory != marked_screen().memory || !h.speaker_events().empty();
    EXPECT_TRUE(something) << "key " << key;
  }
}

TEST_F(Dispatch, CompileKeysWriteTheFileOfTheirTarget) {
  // The compile keys are targets 1 to 10, in the order of the compile menu.
  const char* const names[] = {"__FILE.EXE", "__FILE.COM", "__FILE.BAT", "__FILE.BAK", "__FILE.BAS",
                               "__FILE.PAS", "__FILE.VAZ", "__FILE.TXT", "__FILE.XT",  "__FILE.AT"};
  for (int target = 1; target <= 10; ++target) {
    const std::int32_t key = menu_keys::compile_target(target);
    host::HeadlessHost h(keys("x"));
    run(h, key);
    EXPECT_FALSE(h.script_ran_out()) << "key " << key;
    EXPECT_EQ(files(), std::vector<std::string>{names[target - 1]}) << "key " << key;
    for (const std::string& name : files()) fs::remove(directory_ / name);
  }
}

TEST_F(Dispatch, ClockKeysChimeTheirPatternUnderAFaceAtColumn30Row15) {
  struct Case {
    std::int32_t key;
    std::uint32_t first_hz, second_hz;
    std::size_t notes;
    long chime_ms;
  };
  // Ten and a half seconds of clock face, then the pattern: 1 for the watches, 2 for Big Ben, 3 for the
  // Moscow chimes, 4 for Small Ben.
  constexpr Case cases[] = {
      {menu_keys::watch_chime, 782, 586, 40, 2400},
      {menu_keys::big_ben, 219, 164, 10, 2800},
      {menu_keys::moscow_chimes, 878, 1044, 10, 7000},
      {menu_keys::small_ben, 1564, 1172, 70, 2100},
  };
  for (const Case& c : cases) {
    host::HeadlessHost h;
    run(h, c.key);
    const auto divisors = tones(h.speaker_events());
    ASSERT_EQ(divisors.size(), c.notes) << "key " << c.key;
    EXPECT_EQ(divisors[0], 1193180u / c.first_hz) << "key " << c.key;
    EXPECT_EQ(divisors[1], 1193180u / c.second_hz) << "key " << c.key;
    EXPECT_EQ(h.machine().now(), pc::milliseconds(10500 + c.chime_ms)) << "key " << c.key;
    // The face's frame ran from column 29 to 44 and row 15 to 17; it is blank in black on blue now,
    // and the marks around it are untouched.
    for (int row = 14; row <= 18; ++row)
      for (int column = 28; column <= 45; ++column) {
        const bool face = row >= 15 && row <= 17 && column >= 29 && column <= 44;
        const pc::Cell want = face ? pc::Cell{' ', 0x10} : pc::Cell{'#', 0x1E};
        EXPECT_EQ(h.machine().screen.cell(column - 1, row - 1), want)
            << "key " << c.key << " at " << column << "," << row;
      }
  }
}

}  // namespace
