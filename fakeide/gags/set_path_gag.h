// Options / Set PATH: asks for a path, echoes what is typed and refuses it.
#pragma once

#include "console/console.h"

namespace fakeide {

// An input line over columns 20 to 64 of row 12 echoes every key, the 30th and later in column 64,
// until Enter; then the refusal, one more key, and the box's area blank blue. Nothing typed is used.
void set_path_gag(console::Console& con);

}  // namespace fakeide
