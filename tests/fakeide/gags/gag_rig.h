// A machine on the virtual clock for the gag tests: keys typed when a gag waits for one (or at given
// times), the screen as it stood at every key wait and, when asked, at every tick of time.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/console.h"
#include "pc/cp866.h"
#include "pc/machine.h"
#include "pc/virtual_clock.h"
#include "tests/support/temp_dir.h"

namespace gag_test {

using pc::Keystroke;
using std::chrono::milliseconds;

// BIOS keystrokes: (character, scan code). The gags read only the character of a key that has one, so
// every such key here carries the scan code of A.
inline Keystroke key(char c) {
  return {static_cast<std::uint8_t>(c), 0x1E};
}
inline constexpr Keystroke key_enter{13, 0x1C};
inline constexpr Keystroke key_esc{27, 0x01};
inline constexpr Keystroke key_up{0, 0x48};
inline constexpr Keystroke key_down{0, 0x50};
inline constexpr Keystroke key_left{0, 0x4B};
inline constexpr Keystroke key_right{0, 0x4D};
inline constexpr Keystroke key_f1{0, 0x3B};
inline constexpr Keystroke key_ctrl_break{0, 0};

// The screen at one moment.
struct Screen {
  std::array<std::uint8_t, pc::text_bytes> memory{};
  bool cursor_visible = false;
  int cursor_column = 0;  // absolute, 1-based
  int cursor_row = 0;

  static Screen of(const pc::Machine& machine) {
    return {machine.screen.memory, machine.screen.cursor_visible(), machine.screen.cursor_column + 1,
            machine.screen.cursor_row + 1};
  }
  // column and row absolute and 1-based.
  std::uint8_t character(int column, int row) const {
    return memory[pc::TextScreen::offset(column - 1, row - 1)];
  }
  std::uint8_t attribute(int column, int row) const {
    return memory[pc::TextScreen::offset(column - 1, row - 1) + 1];
  }
  // The characters of `length` cells as the PC shows them, in UTF-8.
  std::string text(int column, int row, int length) const {
    std::string out;
    for (int i = 0; i < length; ++i) pc::append_utf8(out, pc::cp866_unicode[character(column + i, row)]);
    return out;
  }
  // Whether every cell of the rectangle has this attribute.
  bool attributes_are(int left, int top, int right, int bottom, std::uint8_t value) const {
    for (int row = top; row <= bottom; ++row)
      for (int column = left; column <= right; ++column)
        if (attribute(column, row) != value) return false;
    return true;
  }
  // Whether every cell of the rectangle is a blank in this attribute.
  bool blank(int left, int top, int right, int bottom, std::uint8_t value) const {
    for (int row = top; row <= bottom; ++row)
      for (int column = left; column <= right; ++column)
        if (character(column, row) != ' ' || attribute(column, row) != value) return false;
    return true;
  }
  // Whether the cells of the rectangle equal those of another screen, character and attribute.
  bool same_cells(const Screen& other, int left, int top, int right, int bottom) const {
    for (int row = top; row <= bottom; ++row)
      for (int column = left; column <= right; ++column)
        if (character(column, row) != other.character(column, row) ||
            attribute(column, row) != other.attribute(column, row))
          return false;
    return true;
  }
  bool same_rows(const Screen& other, int first, int last) const {
    return same_cells(other, 1, first, pc::text_columns, last);
  }
  // Whether everything outside the rectangle equals the other screen.
  bool same_outside(const Screen& other, int left, int top, int right, int bottom) const {
    return same_rows(other, 1, top - 1) && same_rows(other, bottom + 1, pc::text_rows) &&
           same_cells(other, 1, top, left - 1, bottom) &&
           same_cells(other, right + 1, top, pc::text_columns, bottom);
  }
};

// The number of characters of a UTF-8 text.
inline int characters_in(std::string_view utf8) {
  int count = 0;
  for (char c : utf8) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

inline pc::Nanos time_of_day(int hour, int minute, int second, int hundredths = 0) {
  return std::chrono::hours(hour) + std::chrono::minutes(minute) + std::chrono::seconds(second) +
         milliseconds(hundredths * 10);
}

struct TimedKey {
  pc::Nanos at{};
  Keystroke key;
};

class Rig {
 public:
  Rig() {
    clock.key_ready = [this] { return !machine.keyboard.empty(); };
    clock.on_idle = [this] { return type_next(); };
    clock.on_advance = [this](pc::Nanos t) { advanced(t); };
  }
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;

  // Keys handed over one by one whenever the program waits for a key; a key with a time makes the
  // clock jump there first.
  void type(Keystroke k, pc::Nanos at = {}) { typed_.push_back({at, k}); }
  void type(std::initializer_list<Keystroke> keys) {
    for (Keystroke k : keys) type(k);
  }
  std::size_t keys_left() const { return typed_.size(); }
  // Keys that arrive at a given time whatever the program does.
  void type_ahead(Keystroke k, pc::Nanos at) { ahead_.push_back({at, k}); }

  // A recognisable screen: every cell a different pairing of character and attribute.
  void fill_screen() {
    for (std::size_t i = 0; i < pc::text_bytes; i += 2) {
      machine.screen.memory[i] = static_cast<std::uint8_t>(i * 7 / 2 + 33);
      machine.screen.memory[i + 1] = static_cast<std::uint8_t>(i * 13 / 2 + 5);
    }
  }
  Screen screen() const { return Screen::of(machine); }
  pc::Nanos now() { return clock.now(); }

  pc::VirtualClock clock;
  pc::Machine machine{clock};
  console::Console con{machine};

  // The screen each time the program waited for a key, before that key came.
  std::vector<Screen> at_key_waits;
  // With record_advances set, the screen each time the clock moved, after the move.
  bool record_advances = false;
  std::vector<std::pair<pc::Nanos, Screen>> at_advances;

 private:
  bool type_next() {
    at_key_waits.push_back(screen());
    if (typed_.empty()) return false;
    const TimedKey next = typed_.front();
    typed_.pop_front();
    clock.wait_until(next.at);
    machine.keyboard.push(next.key);
    return true;
  }
  void advanced(pc::Nanos t) {
    while (!ahead_.empty() && ahead_.front().at <= t) {
      machine.keyboard.push(ahead_.front().key);
      ahead_.pop_front();
    }
    if (record_advances) at_advances.emplace_back(t, screen());
  }

  std::deque<TimedKey> typed_;
  std::deque<TimedKey> ahead_;
};

using testing_support::ScopedCurrentDirectory;
using testing_support::TempDir;

// An environment variable set (or removed, for nullopt) for the scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = ::getenv(name)) previous_ = old;
    set(value);
  }
  ~ScopedEnv() { set(previous_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  void set(const std::optional<std::string>& value) {
    if (value)
      ::setenv(name_.c_str(), value->c_str(), 1);
    else
      ::unsetenv(name_.c_str());
  }
  std::string name_;
  std::optional<std::string> previous_;
};

}  // namespace gag_test
