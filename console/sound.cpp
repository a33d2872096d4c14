// The speaker through the programmable timer's channel 2 and the gate bits of port 61h.
#include "console/console.h"

namespace console {

namespace {

// Port 61h: bit 0 gates timer channel 2, bit 1 connects its output to the speaker.
constexpr std::uint8_t speaker_gate_bits = 0x03;
// Timer control word: channel 2, low byte then high byte, mode 3 (square wave), binary count.
constexpr std::uint8_t channel_2_square_wave = 0xB6;
// The speaker service of the DOS era divided 1193180 by the frequency, and the divisors that reach the
// timer must be the ones it sent. The timer's true input clock is pc::pit_clock_hz, 1193182 Hz; the two
// figures differ by under 2 ppm, which the divisor's own rounding swamps.
constexpr unsigned speaker_divisor_dividend = 1193180u;

}  // namespace

void Console::speaker_on(unsigned frequency_hz) {
  if (frequency_hz <= 18) return;
  const std::uint8_t port_b = machine_.in(pc::Port::ppi_port_b);
  if ((port_b & speaker_gate_bits) == 0) {
    machine_.out(pc::Port::ppi_port_b, static_cast<std::uint8_t>(port_b | speaker_gate_bits));
    machine_.out(pc::Port::timer_control, channel_2_square_wave);
  }
  const unsigned divisor = speaker_divisor_dividend / frequency_hz;
  machine_.out(pc::Port::timer_counter_2, static_cast<std::uint8_t>(divisor & 0xFF));
  machine_.out(pc::Port::timer_counter_2, static_cast<std::uint8_t>((divisor >> 8) & 0xFF));
}

void Console::speaker_off() {
  machine_.out(pc::Port::ppi_port_b,
               static_cast<std::uint8_t>(machine_.in(pc::Port::ppi_port_b) & ~speaker_gate_bits));
}

void Console::beep() {
  // The BIOS teletype's bell: about 880 Hz for a quarter of a second.
  speaker_on(880);
  delay_ms(250);
  speaker_off();
}

}  // namespace console
