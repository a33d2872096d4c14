// The modes with which a program in the shell chooses what the terminal sends it: cursor keys (DECCKM),
// the keypad (DECKPAM, DECKPNM), mouse reports and their encodings, focus reports and bracketed paste.
// They are read from the shell's output as it passes and switched on the user's terminal as well, since
// the user's keys go to the shell untouched; everything else stays libvterm's business.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace host {

class InputModes {
 public:
  // Takes the shell's output, in any pieces.
  void feed(std::string_view bytes);
  // The sequences that bring the user's terminal to the modes now chosen, since the last call.
  std::string take_changes();
  // The sequences that switch every chosen mode off again, and on again after a suspend.
  std::string off_sequences() const;
  std::string on_sequences() const;
  // DECCKM as chosen now: the cursor keys send SS3 instead of CSI.
  bool application_cursor_keys() const { return chosen_[0]; }

 private:
  static constexpr std::array<int, 9> private_modes = {1, 1000, 1002, 1003, 1004, 1005, 1006, 1015, 2004};
  void set_private(int mode, bool on);
  void reset();

  std::array<bool, private_modes.size()> chosen_{};
  std::array<bool, private_modes.size()> sent_{};
  bool keypad_chosen_ = false;
  bool keypad_sent_ = false;

  // The scanner's state between pieces: where in ESC [ ? Pn ; ... h/l it stands.
  enum class State : std::uint8_t { ground, escape, csi, private_parameters };
  State state_ = State::ground;
  int parameter_ = 0;
  std::array<int, 8> parameters_{};
  std::size_t count_ = 0;
};

}  // namespace host
