#include "pc/machine.h"

#include "pc/cursor_shape.h"

namespace pc {

std::uint8_t Machine::in(Port port) const {
  switch (port) {
    case Port::ppi_port_b:
      return speaker.read_port_b();
    case Port::timer_counter_2:
    case Port::timer_control:
      break;
  }
  return 0xFF;  // an unused port reads as an open bus
}

void Machine::out(Port port, std::uint8_t value) {
  switch (port) {
    case Port::ppi_port_b:
      speaker.write_port_b(value, clock_.now());
      break;
    case Port::timer_control:
      speaker.write_control(value, clock_.now());
      break;
    case Port::timer_counter_2:
      speaker.write_counter(value, clock_.now());
      break;
  }
}

void Machine::set_video_mode(std::uint8_t mode) {
  screen.video_mode = mode & 0x7F;
  screen.char_height = 16;
  if ((mode & 0x80) == 0) screen.fill({' ', 0x07});
  screen.cursor_column = 0;
  screen.cursor_row = 0;
  screen.cursor_shape = normal_cursor_shape(screen.video_mode);
}

void Machine::set_time_of_day_at_power_on(Nanos since_midnight) {
  time_of_day_at_power_on_ = since_midnight;
  timer.set_tick_count(static_cast<std::uint32_t>(since_midnight.count() / Timer::tick_time(1).count()));
}

TimeOfDay Machine::time_of_day() {
  constexpr std::int64_t day_ns = 24LL * 3600 * 1000000000LL;
  const std::int64_t ns = (time_of_day_at_power_on_ + clock_.now()).count() % day_ns;
  const std::int64_t centis = ns / 10000000;
  return {static_cast<std::uint8_t>(centis / 360000), static_cast<std::uint8_t>(centis / 6000 % 60),
          static_cast<std::uint8_t>(centis / 100 % 60), static_cast<std::uint8_t>(centis % 100)};
}

}  // namespace pc
