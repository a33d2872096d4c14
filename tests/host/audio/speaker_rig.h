// A machine on a virtual clock whose speaker the tests drive through the ports, as a program does.
#pragma once

#include <cstdint>

#include "pc/machine.h"
#include "pc/virtual_clock.h"

namespace audio_test {

struct SpeakerRig {
  pc::VirtualClock clock;
  pc::Machine machine{clock};

  void wait_ms(double ms) { clock.wait_until(clock.now() + pc::Nanos(static_cast<std::int64_t>(ms * 1e6))); }
  void wait_until_ms(double ms) { clock.wait_until(pc::Nanos(static_cast<std::int64_t>(ms * 1e6))); }
  std::uint8_t port_b() const { return machine.in(pc::Port::ppi_port_b); }

  // As a DOS program's speaker routine: gate and data on (with control word B6h: channel 2, low then high
  // byte, mode 3) when both were off, then the divisor 1193180 / hz, low byte first.
  void speaker_on(unsigned hz) {
    if ((port_b() & 3) == 0) {
      machine.out(pc::Port::ppi_port_b, static_cast<std::uint8_t>(port_b() | 3));
      machine.out(pc::Port::timer_control, 0xB6);
    }
    const unsigned divisor = 1193180u / hz;
    machine.out(pc::Port::timer_counter_2, static_cast<std::uint8_t>(divisor & 0xFF));
    machine.out(pc::Port::timer_counter_2, static_cast<std::uint8_t>(divisor >> 8));
  }
  void speaker_off() { machine.out(pc::Port::ppi_port_b, static_cast<std::uint8_t>(port_b() & ~3)); }
  // Only channel 2's divisor, the gate and data bits left as they are.
  void set_divisor(unsigned divisor) {
    machine.out(pc::Port::timer_control, 0xB6);
    machine.out(pc::Port::timer_counter_2, static_cast<std::uint8_t>(divisor & 0xFF));
    machine.out(pc::Port::timer_counter_2, static_cast<std::uint8_t>((divisor >> 8) & 0xFF));
  }
  void set_port_b(std::uint8_t value) { machine.out(pc::Port::ppi_port_b, value); }
};

}  // namespace audio_test
