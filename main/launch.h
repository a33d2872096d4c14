// Starts a program on the host that the environment chooses: reads the settings and the font, makes the
// machine real, runs the program and reports how it ended.
#pragma once

#include "host/common/host.h"
#include "host/common/settings.h"

namespace launch {

// Returns the exit code for main(): 2 for a bad setting or font, before anything is drawn.
int launch(const char* program_name, const host::Program& entry, host::HostKind default_host);

}  // namespace launch
