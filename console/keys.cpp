// Keys: BIOS keystrokes, and read_key's byte at a time with the scan code of a key without a character
// kept for the next call.
#include "console/keys.h"

#include "console/console.h"

namespace console {

pc::Keystroke Console::read_keystroke() {
  machine_.clock().wait_for_key();
  return *machine_.keyboard.pop();
}

bool Console::key_pressed() {
  if (pending_scan_code_) return true;
  // A host reads the user's input only while time passes, so a poll lets the clock run for no time.
  auto& clock = machine_.clock();
  clock.wait_until(clock.now());
  return !machine_.keyboard.empty();
}

std::uint8_t Console::read_key() {
  if (pending_scan_code_) {
    const std::uint8_t scan_code = *pending_scan_code_;
    pending_scan_code_.reset();
    return scan_code;
  }
  const pc::Keystroke key = read_keystroke();
  if (key.character == 0 && key.scan_code == 0) return key::ctrl_break;
  if (key.character == 0) pending_scan_code_ = key.scan_code;
  return key.character;
}

}  // namespace console
