#include "host/common/due_ticks.h"

namespace host {

bool tick_due(const pc::Machine& machine, pc::Nanos now) {
  return machine.timer.user_tick() && machine.timer.next_tick_time() <= now;
}

bool run_due_ticks(pc::Machine& machine, pc::Nanos now) {
  if (!tick_due(machine, now)) {
    machine.timer.run_until(now);  // no handler, or only quiet ticks: nothing of the screen changes
    return false;
  }
  const auto before = machine.screen.memory;
  const auto patterns = machine.font.patterns;
  machine.timer.run_until(now);
  return machine.screen.memory != before || machine.font.patterns != patterns;
}

}  // namespace host
