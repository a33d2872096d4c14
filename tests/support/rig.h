// A machine on a virtual clock with a console, and keys that arrive when the program asks for one.
#pragma once

#include <deque>
#include <initializer_list>
#include <string>

#include "console/console.h"
#include "pc/machine.h"
#include "pc/virtual_clock.h"

namespace testing_rig {

struct Rig {
  pc::VirtualClock clock;
  pc::Machine machine{clock};
  console::Console con{machine};
  std::deque<pc::Keystroke> keys;

  Rig() {
    clock.key_ready = [this] { return !machine.keyboard.empty(); };
    clock.on_idle = [this] {
      if (keys.empty()) return false;
      machine.keyboard.push(keys.front());
      keys.pop_front();
      return true;
    };
  }
  void type(std::initializer_list<pc::Keystroke> k) { keys.insert(keys.end(), k); }

  pc::Cell cell(int column, int row) const { return machine.screen.cell(column - 1, row - 1); }  // 1-based
  // The characters of a row from `column`, `length` of them.
  std::string text(int column, int row, int length) const {
    std::string out;
    for (int i = 0; i < length; ++i) out += static_cast<char>(cell(column + i, row).character);
    return out;
  }
};

}  // namespace testing_rig
