/*
 * Moves time forward without sleeping, and repeats the idle callback until a key is ready.
 */
#include "pc/virtual_clock.h"

namespace pc {

void VirtualClock::wait_until(Nanos t) {
  if (t <= now_) return;
  now_ = t;
  if (on_advance) on_advance(now_);
}

void VirtualClock::wait_for_key() {
  while (!(key_ready && key_ready())) {
    if (!on_idle || !on_idle()) throw PowerOff(0);
  }
}

}  // namespace pc
