/*
 * Runs the whole session: the start-up screen, the building of the menu, a loop that runs the gag
 * of each chosen key until the last keystroke is Esc, and the farewell. The engine is local and
 * owns the menu, so the menu pointer is good only inside this function.
 */
#include "fakeide/shell/fakeide.h"

#include "console/console.h"
#include "console/keys.h"
#include "fakeide/menu/menu.h"
#include "fakeide/shell/dispatch.h"
#include "fakeide/shell/farewell.h"
#include "fakeide/shell/ide_screen.h"
#include "fakeide/tree/menu_tree.h"

namespace fakeide {

int run_fakeide(pc::Machine& machine) {
  console::Console con(machine);
  menu::Engine engine(con);

  con.hide_cursor();
  show_splash(con);
  paint_ide_screen(con);

  menu::Menu* menu = nullptr;
  build_menu_tree(engine, menu);
  // Without memory the menu cannot run, and it would return at once for ever: end instead.
  if (engine.menu_failed()) throw pc::PowerOff(1, "fakeide: out of memory while building the menu");

  std::uint8_t last_key = 0;
  do {
    const std::int32_t menu_key = engine.menu_choose(menu, last_key);
    if (engine.menu_failed()) throw pc::PowerOff(1, "fakeide: out of memory while showing a menu box");
    // Comes before the Esc test, so the key returned by the closing pass is dispatched as well.
    dispatch_menu_key(con, menu_key);
  } while (last_key != console::key::esc);

  show_farewell(con);
  con.show_cursor();
  return 0;
}

}  // namespace fakeide
