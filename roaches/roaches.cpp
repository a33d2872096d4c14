#include "roaches/roaches.h"

#include "console/console.h"
#include "pc/attribute.h"
#include "pc/video_modes.h"
#include "roaches/banner.h"
#include "roaches/command_line.h"
#include "roaches/random.h"
#include "roaches/tick_routine.h"

namespace roaches {

std::shared_ptr<Resident> install_roaches(pc::Machine& machine, std::span<const std::string> parameters) {
  auto resident = std::make_shared<Resident>();
  resident->start_delay = start_delay_from(parameters);
  resident->random_state = static_cast<std::uint16_t>(machine.timer.tick_count() & 0xFFFF);
  for (Roach& roach : resident->roach_table) spawn_roach(*resident, roach);

  // The banner needs a text screen, and takes the colour under the cursor without its blink.
  if (!pc::is_text_mode(machine.screen.video_mode)) machine.set_video_mode(pc::colour_text_mode);
  console::Console con(machine);
  con.set_attribute(pc::Attribute{con.attribute()}.with_blink(false).byte());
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
