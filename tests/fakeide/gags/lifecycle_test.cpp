// What a gag leaves behind for the menu loop: the window back at the full screen, so that the next gag's
// absolute positions hold, and the cursor as the gag's own rules say.
#include <gtest/gtest.h>

#include "fakeide/gags/ascii_gag.h"
#include "fakeide/gags/clock_gag.h"
#include "fakeide/gags/set_path_gag.h"
#include "fakeide/gags/user_runs_gag.h"
#include "tests/fakeide/gags/gag_rig.h"

namespace {

using namespace gag_test;

struct LifecycleCase {
  const char* name;
  void (*run)(console::Console& con);
  std::vector<Keystroke> keys;
  bool cursor_visible_after;  // the gag starts with the cursor shown
};

const LifecycleCase lifecycle_cases[] = {
    {"UserRuns", [](console::Console& con) { fakeide::user_runs_gag(con); }, {key_enter, key('x')}, false},
    {"Clock", [](console::Console& con) { fakeide::clock_gag(con, 30, 15, 2); }, {}, false},
    {"SetPath",
     [](console::Console& con) { fakeide::set_path_gag(con); },
     {key('a'), key_enter, key('x')},
     false},
    {"Ascii", [](console::Console& con) { fakeide::ascii_gag(con); }, {key('6'), key_enter}, true},
};

void PrintTo(const LifecycleCase& c, std::ostream* os) {
  *os << c.name;
}

class GagLifecycle : public ::testing::TestWithParam<LifecycleCase> {};

TEST_P(GagLifecycle, LeavesTheFullScreenWindowAndTheCursorAsStated) {
  const LifecycleCase& c = GetParam();
  Rig rig;
  rig.con.show_cursor();
  for (Keystroke k : c.keys) rig.type(k);

  c.run(rig.con);

  EXPECT_EQ(rig.keys_left(), 0u);
  const console::Window window = rig.con.window();
  EXPECT_EQ(std::tuple(window.left, window.top, window.right, window.bottom), std::tuple(1, 1, 80, 25));
  EXPECT_EQ(rig.screen().cursor_visible, c.cursor_visible_after);
}

INSTANTIATE_TEST_SUITE_P(Gags, GagLifecycle, ::testing::ValuesIn(lifecycle_cases),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

}  // namespace
