/*
 * Resolves keystrokes against a table of variable-length entries. read_command appends the bytes
 * of each keystroke to a small buffer and hands the filled part to match_sequence, which walks the
 * table from its start every time. A partial fit asks for another keystroke while the buffer has
 * room; a full fit or none ends the call.
 */
#include "fakeide/menu/key_matcher.h"

#include <algorithm>
#include <array>

namespace fakeide::menu {

TableMatch match_sequence(std::span<const std::uint8_t> table, std::span<const std::uint8_t> sequence) {
  std::size_t at = 0;
  while (at < table.size() && table[at] != 0) {
    const std::size_t length = table[at];
    if (at + length >= table.size()) break;  // a truncated entry: no table goes past its area
    const auto keys = table.subspan(at + 1, length - 1);
    const std::uint8_t command = table[at + length];
    // Table order decides: a longer entry that begins with the sequence returns partial at once,
    // hiding an exact entry behind it. With the entry 3, 11h, 12h, 11 the sequence 11h is partial
    // and 11h, 12h gives command 11.
    if (keys.size() >= sequence.size() && std::equal(sequence.begin(), sequence.end(), keys.begin())) {
      if (keys.size() == sequence.size()) return {Fit::full, command};
      return {Fit::partial, 0};
    }
    at += length + 1;
  }
  return {Fit::none, 0};
}

KeyCommand read_command(console::Console& console, std::span<const std::uint8_t> table) {
  std::array<std::uint8_t, max_sequence_bytes> sequence{};
  std::size_t length = 0;
  for (;;) {
    const pc::Keystroke key = console.read_keystroke();
    const std::size_t needed = key.character == 0 ? 2 : 1;
    // An entry longer than a sequence can hold never fits; the keys read so far are spent.
    if (length + needed > sequence.size()) return {Command::none, key};
    if (key.character == 0) {
      sequence[length++] = 0;
      sequence[length++] = key.scan_code;
    } else {
      // Converting the first character too would turn a typed r into 12h, which is below 20h and
      // so no longer counts as plain.
      const std::uint8_t byte = length == 0 ? key.character : convert_following_key(key.character);
      sequence[length++] = byte;
    }
    const TableMatch match = match_sequence(table, std::span(sequence).first(length));
    if (match.fit == Fit::full) return {static_cast<Command>(match.command), key};
    if (match.fit == Fit::partial && length < sequence.size()) continue;
    const bool printable = length == 1 && sequence[0] >= 0x20 && sequence[0] != 0x7F;
    return {printable ? Command::plain : Command::none, key};
  }
}

}  // namespace fakeide::menu
