/*
 * Catches up on due ticks, counting each before calling its handler.
 */
#include "pc/timer.h"

namespace pc {

void Timer::run_until(Nanos now) {
  while (tick_time(ticks_run_ + 1) <= now) {
    ++ticks_run_;
    tick_count_ = (tick_count_ + 1) % ticks_per_day;
    if (user_tick_) user_tick_();
  }
}

}  // namespace pc
