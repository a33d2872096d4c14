// The local time of day, from which the DOS clock of a machine on real or virtual time starts.
#pragma once

#include "pc/time.h"

namespace host {

// The local time of day now, to the nanosecond.
pc::Nanos local_time_of_day();

}  // namespace host
