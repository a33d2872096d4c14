// A machine on a virtual clock with roaches installed, ticks on demand and the speaker's events kept.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "pc/virtual_clock.h"
#include "roaches/roach.h"
#include "roaches/roaches.h"

namespace roach_rig {

// The state that next_random() turns into `wanted`: 15625 x 24889 = 1 modulo 65536, so 24889 undoes the
// multiplication once the 1 is taken off.
constexpr std::uint16_t state_before(std::uint16_t wanted) {
  return static_cast<std::uint16_t>((wanted - 1u) * 24889u);
}
static_assert(static_cast<std::uint16_t>(state_before(1234) * 15625u + 1u) == 1234);

struct Rig : private pc::SpeakerListener {
  pc::VirtualClock clock;
  pc::Machine machine{clock};
  std::shared_ptr<roaches::Resident> resident;
  std::uint64_t ticks = 0;
  std::vector<pc::SpeakerEvent> speaker_events;

  Rig() {
    clock.on_advance = [this](pc::Nanos now) { machine.timer.run_until(now); };
    machine.speaker.add_listener(this);
  }
  ~Rig() override { machine.speaker.remove_listener(this); }

  // Installs with the BIOS tick count at `seed`.
  void install(std::vector<std::string> parameters = {}, std::uint32_t seed = 0) {
    machine.timer.set_tick_count(seed);
    resident = roaches::install_roaches(machine, parameters);
  }
  // Installs on a blank screen with only the first cockroach, set up by hand: the others are in no state.
  roaches::Roach& install_one(roaches::Roach first) {
    install();
    machine.screen.fill({' ', 0x07});
    for (auto& roach : resident->roach_table) roach = {};
    resident->roach_table[0] = first;
    return resident->roach_table[0];
  }
  void tick(std::uint64_t count = 1) {
    ticks += count;
    clock.wait_until(pc::Timer::tick_time(ticks));
  }
  roaches::Roach& roach(int i) { return resident->roach_table[static_cast<std::size_t>(i)]; }

  std::uint8_t character(int column, int row) const { return machine.screen.cell(column, row).character; }
  std::uint8_t attribute(int column, int row) const { return machine.screen.cell(column, row).attribute; }
  int clicks() const {
    int pushes = 0;
    for (const auto& event : speaker_events) pushes += event.speaker_data ? 1 : 0;
    return pushes;
  }

 private:
  void on_speaker(const pc::SpeakerEvent& event) override { speaker_events.push_back(event); }
};

// A cockroach that runs one step from (column, row - step_y) to (column, row) and then pauses there.
inline roaches::Roach arriving_at(int column, int row, int step_y, int step_x = 0) {
  roaches::Roach roach;
  roach.run_steps = 1;
  roach.column = static_cast<std::int16_t>(column - step_x);
  roach.row = static_cast<std::int16_t>(row - step_y);
  roach.step_x = static_cast<std::int16_t>(step_x);
  roach.step_y = static_cast<std::int16_t>(step_y);
  return roach;
}

}  // namespace roach_rig
