// The dialog of the screen that ran away: "did I run far?", with two answers that both say no.
#pragma once

#include "console/console.h"

namespace fakeide {

// Draws the dialog over columns 20 to 44, rows 10 to 13; Up, Down, H and P move the highlight between
// the answers until Enter. The answer chosen is not used.
void not_far_dialog(console::Console& con);

}  // namespace fakeide
