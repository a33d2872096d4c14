#include "fakeide/shell/dispatch.h"

#include <array>

#include "fakeide/gags/ascii_gag.h"
#include "fakeide/gags/clock_gag.h"
#include "fakeide/gags/compile_gag.h"
#include "fakeide/gags/edit_gag.h"
#include "fakeide/gags/screen_runs_gag.h"
#include "fakeide/gags/set_path_gag.h"
#include "fakeide/gags/user_runs_gag.h"

namespace fakeide {

namespace {

struct Action {
  std::int32_t first_key;
  std::int32_t last_key;
  void (*run)(console::Console& con, std::int32_t menu_key);
};

// Menu keys and their gags; every key not listed does nothing.
constexpr std::array<Action, 10> actions = {{
    {22, 22, [](console::Console& con, std::int32_t) { edit_gag(con, 10, 15); }},
    {33, 33, [](console::Console& con, std::int32_t) { ascii_gag(con); }},
    {41, 41, [](console::Console& con, std::int32_t) { set_path_gag(con); }},
    {44, 44, [](console::Console& con, std::int32_t) { screen_runs_gag(con); }},
    {45, 45, [](console::Console& con, std::int32_t) { user_runs_gag(con); }},
    {55, 55, [](console::Console& con, std::int32_t) { clock_gag(con, 30, 15, 1); }},
    {56, 56, [](console::Console& con, std::int32_t) { clock_gag(con, 30, 15, 2); }},
    {57, 57, [](console::Console& con, std::int32_t) { clock_gag(con, 30, 15, 3); }},
    {58, 58, [](console::Console& con, std::int32_t) { clock_gag(con, 30, 15, 4); }},
    {80, 89,
     [](console::Console& con, std::int32_t key) { compile_gag(con, static_cast<std::uint8_t>(key - 79)); }},
}};

}  // namespace

void dispatch_menu_key(console::Console& con, std::int32_t menu_key) {
  for (const Action& action : actions)
    if (menu_key >= action.first_key && menu_key <= action.last_key) return action.run(con, menu_key);
}

}  // namespace fakeide
