// roaches: prints its banner and stays resident on the timer tick, where after a delay four cockroaches
// set out over the text screen.
#pragma once

#include <memory>
#include <span>
#include <string>

#include "pc/machine.h"
#include "roaches/roach.h"

namespace roaches {

// The installer: takes the delay in seconds from the first parameter, makes the four cockroaches,
// prints the banner and hooks the tick routine into the machine's tick chain ahead of the handler that
// was there. The routine keeps the returned data alive for as long as the machine keeps it installed.
std::shared_ptr<Resident> install_roaches(pc::Machine& machine, std::span<const std::string> parameters);

// The program's entry: installs and returns 0 at once, staying resident in the tick chain, which the
// host goes on running.
int run_roaches(pc::Machine& machine, std::span<const std::string> parameters);

}  // namespace roaches
