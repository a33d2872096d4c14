// The time source of a machine. Every wait of a program goes through it, so a host can render, read
// input and play sound while a program waits, and a test can jump over the wait.
#pragma once

#include "pc/time.h"

namespace pc {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual Nanos now() = 0;
  // Returns once now() >= t.
  virtual void wait_until(Nanos t) = 0;
  // Returns once the keyboard buffer holds a keystroke; the BIOS idle loop of interrupt 16h.
  virtual void wait_for_key() = 0;
};

}  // namespace pc
