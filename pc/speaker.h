// The PC speaker: port 61h (8255 port B) and channel 2 of the interval timer (ports 42h, 43h).
//
//   port 61h  bit 0  timer 2 gate: channel 2 counts
//             bit 1  speaker data: the speaker follows channel 2's output (or this bit alone)
//   port 43h  control word: bits 7-6 channel, 5-4 access (01 low, 10 high, 11 low then high), 3-1 mode
//   port 42h  channel 2 count, 0 meaning 65536
//
// Every change that can be heard becomes an event with the machine's time, handed to the listeners.
#pragma once

#include <cstdint>
#include <vector>

#include "pc/time.h"

namespace pc {

struct SpeakerEvent {
  Nanos at{};
  bool timer_gate = false;    // port 61h bit 0
  bool speaker_data = false;  // port 61h bit 1
  std::uint32_t divisor = 65536;
  // True while the speaker plays channel 2's square wave.
  bool tone() const { return timer_gate && speaker_data; }
  double frequency_hz() const { return static_cast<double>(pit_clock_hz) / divisor; }
  friend bool operator==(const SpeakerEvent&, const SpeakerEvent&) = default;
};

class SpeakerListener {
 public:
  virtual ~SpeakerListener() = default;
  virtual void on_speaker(const SpeakerEvent& event) = 0;
};

class Speaker {
 public:
  std::uint8_t read_port_b() const { return port_b_; }
  void write_port_b(std::uint8_t value, Nanos now);
  void write_control(std::uint8_t value, Nanos now);
  void write_counter(std::uint8_t value, Nanos now);

  std::uint32_t divisor() const { return divisor_; }
  SpeakerEvent state(Nanos now) const;

  void add_listener(SpeakerListener* listener) { listeners_.push_back(listener); }
  void remove_listener(SpeakerListener* listener);

 private:
  enum class Access : std::uint8_t { low_only = 1, high_only = 2, low_then_high = 3 };
  void announce(Nanos now);

  std::uint8_t port_b_ = 0;
  Access access_ = Access::low_then_high;
  bool expect_high_ = false;
  std::uint8_t low_byte_ = 0;
  std::uint32_t divisor_ = 65536;
  std::vector<SpeakerListener*> listeners_;
};

}  // namespace pc
