// Time on the virtual PC: nanoseconds since the machine was switched on.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>

namespace pc {

using Nanos = std::chrono::nanoseconds;
using std::chrono::milliseconds;

// The programmable interval timer's input clock (8253/8254, 14.31818 MHz / 12).
inline constexpr std::int64_t pit_clock_hz = 1193182;

// Thrown out of a wait when the machine is switched off under a running program (a signal, the end of a
// key script), or by a program that must stop at once; the host catches it, puts its own resources back
// and returns the exit code; the message, if any, is printed on stderr after that.
struct PowerOff {
  explicit PowerOff(int code, std::string why = {}) : exit_code(code), message(std::move(why)) {}
  int exit_code = 0;
  std::string message;
};

}  // namespace pc
