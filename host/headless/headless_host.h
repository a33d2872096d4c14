// The headless host: a virtual clock that jumps, keys from a script, the screen as text and attributes,
// and a log of the speaker. Tests and scripted demos run programs on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/common/host.h"
#include "host/headless/key_script.h"
#include "pc/machine.h"
#include "pc/virtual_clock.h"

namespace host {

// Which screens the host keeps besides the machine's own. A scripted run needs only the screen at the
// end; a test that checks what the program showed at each key wait asks for those, and its script
// bounds how many there are.
enum class KeptScreens : std::uint8_t { none, at_key_waits };

class HeadlessHost : public Host, private pc::SpeakerListener {
 public:
  explicit HeadlessHost(KeyScript script = {}, KeptScreens kept = KeptScreens::none);
  ~HeadlessHost() override;

  // The machine exists from the start, so a test can prepare it (time of day, screen) before run().
  pc::Machine& machine() { return machine_; }

  // Runs until the program returns, or until it waits for a key after the script has ended; the
  // machine is then switched off and run() returns 0, with script_ran_out() true. A program that
  // leaves a user tick handler installed (a resident routine) has it run on through the script's
  // remaining waits after its return.
  int run(const Program& program) override;
  bool script_ran_out() const { return script_ran_out_; }

  // The screen each time the program waited for a key with an empty keyboard buffer, in order; empty
  // unless the host was asked to keep them.
  const std::vector<pc::TextScreen>& screens_at_key_waits() const { return screens_at_key_waits_; }
  const std::vector<pc::SpeakerEvent>& speaker_events() const { return speaker_events_; }
  // Called each time the program waits for a key with an empty buffer, before the next key is typed.
  std::function<void(pc::Machine&)> on_key_wait;

 private:
  void on_speaker(const pc::SpeakerEvent& event) override { speaker_events_.push_back(event); }
  void advance(pc::Nanos now);
  bool type_next_key();

  pc::VirtualClock clock_;
  pc::Machine machine_{clock_};
  KeyScript script_;
  KeptScreens kept_ = KeptScreens::none;
  std::size_t next_key_ = 0;
  pc::Nanos last_key_time_{};
  bool script_ran_out_ = false;
  std::vector<pc::TextScreen> screens_at_key_waits_;
  std::vector<pc::SpeakerEvent> speaker_events_;
};

// The screen as 25 lines of UTF-8 text, each ending in a newline.
std::string screen_text(const pc::TextScreen& screen);
// The attributes as 25 lines of 160 hexadecimal digits (two a cell), each ending in a newline.
std::string attribute_grid(const pc::TextScreen& screen);

}  // namespace host
