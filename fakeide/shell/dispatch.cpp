/*
 * Maps a menu key to the gag it starts. dispatch_menu_key searches a constant table of inclusive
 * key ranges and calls the function of the first range that holds the key, passing on the console
 * and the key. A row for a single key has equal bounds; the compile targets share one row and work
 * out their target from the key.
 */
#include "fakeide/shell/dispatch.h"

#include <array>

#include "fakeide/gags/ascii_gag.h"
#include "fakeide/gags/clock_gag.h"
#include "fakeide/gags/compile_gag.h"
#include "fakeide/gags/edit_gag.h"
#include "fakeide/gags/screen_runs_gag.h"
#include "fakeide/gags/set_path_gag.h"
#include "fakeide/gags/user_runs_gag.h"
#include "fakeide/tree/menu_keys.h"

namespace fakeide {

namespace {

// `run` is a plain function pointer, so a row's lambda cannot capture anything; fixed arguments,
// such as the clock's position and pattern number, stand in its body.
struct Action {
  std::int32_t first_key;
  std::int32_t last_key;
  void (*run)(console::Console& con, std::int32_t menu_key);
};

namespace keys = menu_keys;

// Menu keys and their gags; every key not listed does nothing.
constexpr std::array<Action, 10> actions = {{
    {keys::edit, keys::edit, [](console::Console& con, std::int32_t) { edit_gag(con, 10, 15); }},
    {keys::ascii, keys::ascii, [](console::Console& con, std::int32_t) { ascii_gag(con); }},
    {keys::set_path, keys::set_path, [](console::Console& con, std::int32_t) { set_path_gag(con); }},
    {keys::screen_runs, keys::screen_runs, [](console::Console& con, std::int32_t) { screen_runs_gag(con); }},
    {keys::user_runs, keys::user_runs, [](console::Console& con, std::int32_t) { user_runs_gag(con); }},
    {keys::watch_chime, keys::watch_chime,
     [](console::Console& con, std::int32_t) { clock_gag(con, 30, 15, 1); }},
    {keys::big_ben, keys::big_ben, [](console::Console& con, std::int32_t) { clock_gag(con, 30, 15, 2); }},
    {keys::moscow_chimes, keys::moscow_chimes,
     [](console::Console& con, std::int32_t) { clock_gag(con, 30, 15, 3); }},
    {keys::small_ben, keys::small_ben,
     [](console::Console& con, std::int32_t) { clock_gag(con, 30, 15, 4); }},
    {keys::first_compile_target, keys::last_compile_target,
     [](console::Console& con, std::int32_t key) {
       // Key 80 gives target 1 and key 89 gives target 10; the range check before the call keeps
       // the value within a byte.
       compile_gag(con, static_cast<std::uint8_t>(keys::target_of_compile_key(key)));
     }},
}};

}  // namespace

void dispatch_menu_key(console::Console& con, std::int32_t menu_key) {
  // The ranges do not overlap, so the order of the rows has no effect on which gag runs.
  for (const Action& action : actions)
    if (menu_key >= action.first_key && menu_key <= action.last_key) return action.run(con, menu_key);
}

}  // namespace fakeide
