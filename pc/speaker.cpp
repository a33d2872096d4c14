/*
 * Turns writes to the timer and port 61h into speaker events. The control word decides how the
 * count bytes after it are read; a completed count, or a change of the gate or data bit, sends the
 * listeners a snapshot of the whole state.
 */
#include "pc/speaker.h"

#include <algorithm>

namespace pc {

namespace {
constexpr std::uint8_t audible_bits = 0x03;
}

void Speaker::write_port_b(std::uint8_t value, Nanos now) {
  // XOR leaves the bits that differ: 03h to 33h announces nothing, 03h to 00h does.
  const bool audible_change = ((value ^ port_b_) & audible_bits) != 0;
  port_b_ = value;
  if (audible_change) announce(now);
}

void Speaker::write_control(std::uint8_t value, Nanos now) {
  if ((value >> 6) != 2) return;  // only channel 2 reaches the speaker
  const auto access = static_cast<std::uint8_t>((value >> 4) & 3);
  if (access == 0) return;  // counter latch: nothing audible
  access_ = static_cast<Access>(access);
  // Also drops a half-received pair, so the next byte counts as a low one again.
  expect_high_ = access_ == Access::high_only;
  (void)now;
}

void Speaker::write_counter(std::uint8_t value, Nanos now) {
  std::uint32_t count = 0;
  switch (access_) {
    case Access::low_only:
      count = value;
      break;
    case Access::high_only:
      count = static_cast<std::uint32_t>(value) << 8;
      break;
    case Access::low_then_high:
      if (!expect_high_) {
        low_byte_ = value;
        expect_high_ = true;
        return;
      }
      expect_high_ = false;
      count = low_byte_ | (static_cast<std::uint32_t>(value) << 8);
      break;
  }
  // Never 0, as frequency_hz() divides by it. Bytes A9h, 04h give 1193, about 1000 Hz.
  divisor_ = count == 0 ? 65536 : count;
  announce(now);
}

SpeakerEvent Speaker::state(Nanos now) const {
  return {now, (port_b_ & 1) != 0, (port_b_ & 2) != 0, divisor_};
}

void Speaker::remove_listener(SpeakerListener* listener) {
  listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

void Speaker::announce(Nanos now) {
  const SpeakerEvent event = state(now);
  for (SpeakerListener* listener : listeners_) listener->on_speaker(event);
}

}  // namespace pc
