// "Maybe you": the user runs away, and the gag tells what could have been made meanwhile.
#pragma once

#include "console/console.h"

namespace fakeide {

// Asks the user to run and press Enter on coming back, measures the time away from the DOS clock
// (minutes and seconds each as an absolute difference, no borrow) and shows four things that could
// have been produced in it; after one more key the area of both boxes is blank blue.
void user_runs_gag(console::Console& con);

}  // namespace fakeide
