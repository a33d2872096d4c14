// Which adapter the machine has, asked of its video BIOS and, for a monochrome screen, of the status
// port that a Hercules card's vertical sync moves.
#pragma once

#include "pc/machine.h"
#include "picshow/format/layout.h"

namespace picshow {

// The Hercules code where no video BIOS extension ROM answers; otherwise what the BIOS tells, with
// the Hercules test on a monochrome screen; AdapterCode::none when there is no usable adapter.
AdapterCode detect_adapter(pc::Machine& machine);

// True as soon as bit 7 of port 3BAh reads 1; false once a timer tick falls between two readings.
bool hercules_present(pc::Machine& machine);

}  // namespace picshow
