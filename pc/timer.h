// The BIOS timer: channel 0 of the interval timer interrupts 1193182 / 65536 times a second (about
// 18.2065 Hz); interrupt 08h counts the ticks at 0040:006Ch and calls the user tick vector (1Ch).
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>

#include "pc/time.h"

namespace pc {

// A user tick handler. One that is installed keeps the vector it found and calls it, so the handlers
// form a chain.
using TickVector = std::function<void()>;

class Timer {
 public:
  // Ticks from midnight to midnight (0040:006Ch wraps there and sets the midnight flag at 0040:0070h).
  static constexpr std::uint32_t ticks_per_day = 0x1800B0;

  // The time of the n-th tick, exact to the nanosecond for any count a session reaches.
  static constexpr Nanos tick_time(std::uint64_t tick) {
    constexpr std::uint64_t ns_per_tick_numerator = 65536ULL * 1000000000ULL;
    constexpr std::uint64_t whole = ns_per_tick_numerator / pit_clock_hz;
    constexpr std::uint64_t rest = ns_per_tick_numerator % pit_clock_hz;
    return Nanos(static_cast<std::int64_t>(tick * whole + tick * rest / pit_clock_hz));
  }

  std::uint32_t tick_count() const { return tick_count_; }
  void set_tick_count(std::uint32_t ticks) { tick_count_ = ticks % ticks_per_day; }

  // Interrupt 21h functions 35h and 25h for vector 1Ch.
  const TickVector& user_tick() const { return user_tick_; }
  void set_user_tick(TickVector handler) {
    user_tick_ = std::move(handler);
    quiet_until_ = 0;  // a new handler has promised nothing
  }

  // A user tick handler's promise that the next `ticks` ticks change nothing but its own counters: a
  // host need not wake for them, and runs them late, in order, when it next wakes for anything.
  void promise_quiet_ticks(std::uint32_t ticks) { quiet_until_ = ticks_run_ + ticks; }

  // When the next tick falls due that may change something: what a host sleeps until while a user tick
  // handler is installed.
  Nanos next_tick_time() const { return tick_time(std::max(ticks_run_, quiet_until_) + 1); }
  // Runs every tick that falls due up to `now`, in order.
  void run_until(Nanos now);

 private:
  std::uint64_t ticks_run_ = 0;
  std::uint64_t quiet_until_ = 0;  // the last tick of a handler's quiet promise
  std::uint32_t tick_count_ = 0;
  TickVector user_tick_;
};

}  // namespace pc
