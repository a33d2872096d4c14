// The virtual PC that the programs run on: the devices and BIOS state they use, and nothing of the
// host. It makes no system calls and keeps no time of its own; the Clock a host supplies is its time.
#pragma once

#include <cstdint>

#include "pc/clock.h"
#include "pc/font.h"
#include "pc/heap.h"
#include "pc/keyboard.h"
#include "pc/speaker.h"
#include "pc/text_screen.h"
#include "pc/time.h"
#include "pc/timer.h"

namespace pc {

enum class Adapter : std::uint8_t { vga, ega, cga, mda, hercules, hercules_incolor };

// I/O ports that the programs drive.
enum class Port : std::uint16_t {
  timer_counter_2 = 0x42,
  timer_control = 0x43,
  ppi_port_b = 0x61,
};

struct TimeOfDay {
  std::uint8_t hour = 0;
  std::uint8_t minute = 0;
  std::uint8_t second = 0;
  std::uint8_t hundredths = 0;
};

class Machine {
 public:
  explicit Machine(Clock& clock) : clock_(clock) {}
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  Clock& clock() { return clock_; }
  Nanos now() { return clock_.now(); }

  std::uint8_t in(Port port) const;
  void out(Port port, std::uint8_t value);

  // Interrupt 10h function 00h for the text modes: blank screen in attribute 07h, cursor home with the
  // mode's normal shape.
  void set_video_mode(std::uint8_t mode);

  // The local time of day at which the machine was switched on; the DOS clock and the BIOS tick count
  // run from there.
  void set_time_of_day_at_power_on(Nanos since_midnight);
  TimeOfDay time_of_day();

  TextScreen screen;
  Font font;
  Heap heap;
  Keyboard keyboard;
  Timer timer;
  Speaker speaker;
  Adapter adapter = Adapter::vga;

 private:
  Clock& clock_;
  Nanos time_of_day_at_power_on_{};
};

}  // namespace pc
