// "Maybe me": the screen runs away upwards, asks whether it went far, and slides back.
#pragma once

#include "console/console.h"

namespace fakeide {

// Scrolls the whole screen away a line every 50 ms, runs the dialog on the empty screen, waits 300 ms
// and slides the old screen back up from the bottom edge a row every 50 ms; afterwards every cell is
// as it was.
void screen_runs_gag(console::Console& con);

}  // namespace fakeide
