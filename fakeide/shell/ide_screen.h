// The start-up screen with its about box, and the fake IDE screen under the menu bar.
#pragma once

#include "console/console.h"

namespace fakeide {

// Paints the start-up screen and waits for one key, which it throws away.
void show_splash(console::Console& con);
// Repaints rows 3 to 25: blue, the status line and the function-key row.
void paint_ide_screen(console::Console& con);

}  // namespace fakeide
