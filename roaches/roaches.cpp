#include "roaches/roaches.h"

#include "console/console.h"
#include "roaches/banner.h"
#include "roaches/command_line.h"
#include "roaches/random.h"
#include "roaches/tick_routine.h"

namespace roaches {

namespace {

constexpr std::uint8_t colour_text_mode = 3;

bool is_text_mode(std::uint8_t mode) {
  return mode <= 3 || mode == 7;
}

}  // namespace

std::shared_ptr<Resident> install_roaches(pc::Machine& machine, std::span<const std::string> parameters) {
  auto resident = std::make_shared<Resident>();
  resident->start_delay = start_delay_from(parameters);
  resident->random_state = static_cast<std::uint16_t>(machine.timer.tick_count() & 0xFFFF);
  for (Roach& roach : resident->roach_table) spawn_roach(*resident, roach);

  // The banner needs a text screen, and takes the colour under the cursor without its blink.
  if (!is_text_mode(machine.screen.video_mode)) machine.set_video_mode(colour_text_mode);
  console::Console con(machine);
  con.set_attribute(static_cast<std::uint8_t>(con.attribute() & 0x7F));
  show_banner(con);

  // The records are complete before the vector is set, so the first tick finds them ready.
  resident->previous_tick_handler = machine.timer.user_tick();
  machine.timer.set_user_tick([&machine, resident] { on_timer_tick(machine, *resident); });
  return resident;
}

int run_roaches(pc::Machine& machine, std::span<const std::string> parameters) {
  install_roaches(machine, parameters);
  return 0;
}

}  // namespace roaches
