#include "host/pty/input_modes.h"

namespace host {

void InputModes::set_private(int mode, bool on) {
  for (std::size_t i = 0; i < private_modes.size(); ++i)
    if (private_modes[i] == mode) chosen_[i] = on;
}

void InputModes::reset() {
  chosen_.fill(false);
  keypad_chosen_ = false;
}

void InputModes::feed(std::string_view bytes) {
  for (const char byte : bytes) {
    const auto c = static_cast<unsigned char>(byte);
    switch (state_) {
      case State::ground:
        if (c == 0x1B) state_ = State::escape;
        break;
      case State::escape:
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
          parameter_ = parameter_ < 100000 ? parameter_ * 10 + (c - '0') : parameter_;
        } else if (c == ';') {
          if (count_ < parameters_.size()) parameters_[count_++] = parameter_;
          parameter_ = 0;
        } else {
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
    if (chosen_[i] == sent_[i]) continue;
    out += "\x1b[?" + std::to_string(private_modes[i]) + (chosen_[i] ? 'h' : 'l');
    sent_[i] = chosen_[i];
  }
  if (keypad_chosen_ != keypad_sent_) {
    out += keypad_chosen_ ? "\x1b=" : "\x1b>";
    keypad_sent_ = keypad_chosen_;
  }
  return out;
}

std::string InputModes::off_sequences() const {
  std::string out;
  for (std::size_t i = 0; i < private_modes.size(); ++i)
    if (sent_[i]) out += "\x1b[?" + std::to_string(private_modes[i]) + 'l';
  if (keypad_sent_) out += "\x1b>";
  return out;
}

std::string InputModes::on_sequences() const {
  std::string out;
  for (std::size_t i = 0; i < private_modes.size(); ++i)
    if (sent_[i]) out += "\x1b[?" + std::to_string(private_modes[i]) + 'h';
  if (keypad_sent_) out += "\x1b=";
  return out;
}

}  // namespace host
