// fakeide's one menu: the bar on row 2 and the 33 boxes of jokes below it, built once at start-up.
#pragma once

#include "fakeide/menu/menu.h"

namespace fakeide {

// Builds the whole tree with `engine` and stores the menu in `menu` as soon as it exists. Afterwards the
// level stack is empty, every box's current item is its first, and nothing has been drawn.
void build_menu_tree(menu::Engine& engine, menu::Menu*& menu);

}  // namespace fakeide
