/*
 * Runs the machine on real time until a display is needed, then passes calls on to the clock that
 * take_ returned. Only a pointer to that clock is kept, so it must outlive its use here, and
 * watch() must come before the first wait_until().
 */
#include "host/common/display_on_demand.h"

#include <algorithm>
#include <thread>

namespace host {

pc::Nanos DisplayOnDemand::now() {
  if (taken_ != nullptr) return taken_->now();
  return std::chrono::duration_cast<pc::Nanos>(std::chrono::steady_clock::now() - epoch_);
}

void DisplayOnDemand::wait_until(pc::Nanos t) {
  for (;;) {
    // A tick handler may draw as well as the program.
    machine_->timer.run_until(now());
    if (taken_ == nullptr && machine_->display_used()) take();
    if (taken_ != nullptr) {
      taken_->wait_until(t);
      return;
    }
    if (now() >= t) return;
    pc::Nanos wake = t;
    // Wakes early for the next tick, whose handler may draw before t.
    if (machine_->timer.user_tick()) wake = std::min(wake, machine_->timer.next_tick_time());
    std::this_thread::sleep_until(epoch_ + wake);
  }
}

void DisplayOnDemand::wait_for_key() {
  take(Need::keys).wait_for_key();
}

pc::Clock& DisplayOnDemand::take(Need need) {
  if (taken_ == nullptr) taken_ = &take_(need, epoch_);
  return *taken_;
}

}  // namespace host
