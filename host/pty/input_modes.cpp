/*
 * Follows the terminal modes that a byte stream switches, and produces the sequences that repeat
 * them on another terminal. The scanner in feed() records what the stream chose, and
 * take_changes() compares that with what was already handed out, then marks it as sent. The on and
 * off sequences are built from the sent state, so changes must be taken before they show there.
 */
#include "host/pty/input_modes.h"

#include "host/tty/control_sequences.h"

namespace host {

namespace {

std::string private_mode(int mode, bool on) {
  return std::string(control::private_mode_lead) + std::to_string(mode) +
         (on ? control::private_mode_set : control::private_mode_reset);
}

}  // namespace

void InputModes::set_private(int mode, bool on) {
  // A mode outside the table matches nothing and is ignored.
  for (std::size_t i = 0; i < private_modes.size(); ++i)
    if (private_modes[i] == mode) chosen_[i] = on;
}

void InputModes::reset() {
  // The sent state stays as it is, so the next take_changes() switches off whatever was on.
  chosen_.fill(false);
  keypad_chosen_ = false;
}

void InputModes::feed(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    // Text between sequences is most of a flood: on to the next Esc at once.
    if (state_ == State::ground) {
      at = bytes.find('\x1b', at);
      if (at == std::string_view::npos) return;
    }
    const auto c = static_cast<unsigned char>(bytes[at]);
    switch (state_) {
      case State::ground:
        if (c == 0x1B) state_ = State::escape;
        break;
      case State::escape:
        // Ground is the default: a byte that none of the tests below turns into another state ends
        // the sequence.
        state_ = State::ground;
        if (c == '[') state_ = State::csi;
        if (c == '=') keypad_chosen_ = true;   // DECKPAM
        if (c == '>') keypad_chosen_ = false;  // DECKPNM
        if (c == 'c') reset();                 // RIS
        if (c == 0x1B) state_ = State::escape;
        break;
      case State::csi:
        state_ = State::ground;
        if (c == '?') {
          state_ = State::private_parameters;
          parameter_ = 0;
          count_ = 0;
        }
        break;
      case State::private_parameters:
        if (c >= '0' && c <= '9') {
          // Growth stops at six digits, so a long run of digits cannot overflow the int.
          parameter_ = parameter_ < 100000 ? parameter_ * 10 + (c - '0') : parameter_;
        } else if (c == ';') {
          if (count_ < parameters_.size()) parameters_[count_++] = parameter_;
          parameter_ = 0;
        } else {
          // The last parameter has no semicolon after it: in ESC [ ? 1000 ; 1006 h, 1000 is stored
          // at the semicolon and 1006 here, then both are set. Parameters past the eighth are
          // dropped.
          if (count_ < parameters_.size()) parameters_[count_++] = parameter_;
          if (c == 'h' || c == 'l')  // DECSET, DECRST
            for (std::size_t i = 0; i < count_; ++i) set_private(parameters_[i], c == 'h');
          state_ = c == 0x1B ? State::escape : State::ground;
        }
        break;
    }
  }
}

std::string InputModes::take_changes() {
  std::string out;
  for (std::size_t i = 0; i < private_modes.size(); ++i) {
    // A mode switched on and off again between two calls yields nothing.
    if (chosen_[i] == sent_[i]) continue;
    out += private_mode(private_modes[i], chosen_[i]);
    sent_[i] = chosen_[i];
  }
  if (keypad_chosen_ != keypad_sent_) {
    out += keypad_chosen_ ? control::keypad_application : control::keypad_numeric;
    keypad_sent_ = keypad_chosen_;
  }
  return out;
}

std::string InputModes::off_sequences() const {
  std::string out;
  for (std::size_t i = 0; i < private_modes.size(); ++i)
    if (sent_[i]) out += private_mode(private_modes[i], false);
  if (keypad_sent_) out += control::keypad_numeric;
  return out;
}

std::string InputModes::on_sequences() const {
  std::string out;
  for (std::size_t i = 0; i < private_modes.size(); ++i)
    if (sent_[i]) out += private_mode(private_modes[i], true);
  if (keypad_sent_) out += control::keypad_application;
  return out;
}

}  // namespace host
