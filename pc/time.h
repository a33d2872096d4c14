// Time on the virtual PC: nanoseconds since the machine was switched on.
#pragma once

#include <chrono>
#include <cstdint>

namespace pc {

using Nanos = std::chrono::nanoseconds;
using std::chrono::milliseconds;

// The programmable interval timer's input clock (8253/8254, 14.31818 MHz / 12).
inline constexpr std::int64_t pit_clock_hz = 1193182;

// Thrown out of a wait when the machine is switched off under a running program (a signal, the end of a
// key script); the host catches it and ends with its exit code.
struct PowerOff {
  int exit_code = 0;
};

}  // namespace pc
