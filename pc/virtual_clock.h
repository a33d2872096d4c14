// A clock that jumps: waits take no real time, so tests and scripted runs never sleep.
#pragma once

#include <functional>

#include "pc/clock.h"

namespace pc {

class VirtualClock : public Clock {
 public:
  Nanos now() override { return now_; }
  void wait_until(Nanos t) override;
  // Asks `on_idle` for input; a clock with nothing to give switches the machine off.
  void wait_for_key() override;

  // Called whenever time moves forward, with the new time: the place to run the timer and feed keys.
  std::function<void(Nanos)> on_advance;
  // Called while a program waits for a key; returns false when no key will ever come.
  std::function<bool()> on_idle;
  // Whether the keyboard has a key (set by whoever owns the machine).
  std::function<bool()> key_ready;

 private:
  Nanos now_{};
};

}  // namespace pc
