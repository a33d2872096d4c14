// Starts a program on the host that the environment chooses: loads the font, makes the machine real,
// runs the program and reports how it ended.
#pragma once

#include "host/common/host.h"

namespace launch {

// Returns the exit code for main().
int launch(const char* program_name, const host::Program& entry, host::HostKind default_host);

}  // namespace launch
