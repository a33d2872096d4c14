// Starts a program on the host that the environment chooses: reads the settings and the font, makes the
// machine real, runs the program and reports how it ended.
#pragma once

#include "host/common/host.h"
#include "host/common/settings.h"

namespace launch {

// A resident program installs its routine and returns at once; in a terminal it runs under the user's
// shell (the pty host), and its sound lives until the shell ends.
enum class Residence { ends_on_return, resident };

// Returns the exit code for main(): 2 for a bad setting or font, before anything is drawn. Every message
// of the run begins with `program_name` ("fakeide", or "sdpic: FILE" for the tool's file), whichever
// layer says it.
int launch(const char* program_name, const host::Program& entry, host::HostKind default_host,
           Residence residence = Residence::ends_on_return);

}  // namespace launch
