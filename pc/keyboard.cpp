/*
 * Keystrokes join at the back and leave at the front; a full buffer keeps its old keys, and an
 * empty one gives nullopt without waiting.
 */
#include "pc/keyboard.h"

namespace pc {

bool Keyboard::push(Keystroke key) {
  if (keys_.size() >= capacity) return false;
  keys_.push_back(key);
  return true;
}

std::optional<Keystroke> Keyboard::pop() {
  if (keys_.empty()) return std::nullopt;
  Keystroke key = keys_.front();
  keys_.pop_front();
  return key;
}

std::optional<Keystroke> Keyboard::peek() const {
  if (keys_.empty()) return std::nullopt;
  return keys_.front();
}

}  // namespace pc
