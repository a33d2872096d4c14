// The BIOS keyboard buffer: keystrokes as (character, scan code) pairs, first in, first out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

namespace pc {

struct Keystroke {
  std::uint8_t character = 0;
  std::uint8_t scan_code = 0;
  friend bool operator==(const Keystroke&, const Keystroke&) = default;
};

class Keyboard {
 public:
  // Far more type-ahead than the BIOS's 15 keys: keys typed during a long gag are kept, not beeped away.
  static constexpr std::size_t capacity = 4096;

  // False when the buffer is full; the key is then dropped, as the BIOS drops it.
  bool push(Keystroke key);
  std::optional<Keystroke> pop();
  std::optional<Keystroke> peek() const;
  bool empty() const { return keys_.empty(); }
  std::size_t size() const { return keys_.size(); }

 private:
  std::deque<Keystroke> keys_;
};

}  // namespace pc
