// What each menu key does: the gag it runs, with its arguments.
#pragma once

#include <cstdint>

#include "console/console.h"

namespace fakeide {

// Runs the gag of `menu_key`; keys without one do nothing.
void dispatch_menu_key(console::Console& con, std::int32_t menu_key);

}  // namespace fakeide
