// Key scripts: what a person types, written so that a person can read and write it.
//
//   Down Down Enter wait 35s Enter Esc      named keys, in order
//   "text" "Привет"                          characters, typed one by one (UTF-8; Cyrillic as code page 866)
//   wait 500ms  wait 1.5s  wait 2m           the next key comes that much later than the one before
//
// A wait, and all the waits of a script together, are at most a day (1440m) of virtual time.
//
// A key that no wait precedes is typed as soon as the program asks for one; a key after a wait is
// typed at its time whatever the program does, and waits in the keyboard buffer if need be.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/keyboard.h"
#include "pc/time.h"

namespace host {

struct ScriptKey {
  std::optional<pc::Keystroke> key;  // none: only time passes (a wait at the end of a script)
  std::optional<pc::Nanos> after;    // the wait since the key before; none: when the program asks
};

struct KeyScript {
  // The longest wait, and the longest that all the waits of a script may add up to.
  static constexpr pc::Nanos longest_wait = std::chrono::hours(24);

  std::vector<ScriptKey> keys;

  // The script, or none with a message that names the word it could not read.
  static std::optional<KeyScript> parse(std::string_view text, std::string& error);
};

}  // namespace host
