// The menu key table: key sequences and the menu commands they stand for, as one byte image in the
// program's data, the table area behind a short-string marker so that the table can be found and patched
// in the executable. Nothing reads the marker; the matcher reads the table area.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "pc/cp866.h"

namespace fakeide::menu {

// What a key sequence means to the menu. Bytes without a name here end a menu_choose call with the
// current item's key.
enum class Command : std::uint8_t {
  none = 0,   // a key sequence the table does not know
  plain = 1,  // a single printable key the table does not know: a hot letter candidate
  up = 2,
  down = 3,
  left = 6,
  right = 7,
  escape = 8,
  enter = 9,
  help = 10,
  first_item = 11,
  last_item = 12,
  pointer_select = 13,
};

// A key sequence holds at most this many key bytes.
inline constexpr std::size_t max_sequence_bytes = 12;

namespace key_map_text {
using pc::operator""_cp866;
inline constexpr auto marker = "pulldown key map"_cp866;
static_assert(marker.size() == 16);
}  // namespace key_map_text
inline constexpr auto key_map_marker = key_map_text::marker;

inline constexpr std::size_t key_map_marker_bytes = 1 + 16;  // a short string: length byte, characters
inline constexpr std::size_t menu_key_table_bytes = 90;

// The marker, then the table area. An entry is a length byte n, n - 1 key bytes and a command byte; a
// key without a character is 00h followed by its scan code; a length byte 0 ends the table.
inline constexpr std::array<std::uint8_t, key_map_marker_bytes + menu_key_table_bytes> menu_key_map = [] {
  std::array<std::uint8_t, key_map_marker_bytes + menu_key_table_bytes> image{};
  image[0] = static_cast<std::uint8_t>(key_map_marker.size());
  for (std::size_t i = 0; i < key_map_marker.size(); ++i) image[1 + i] = key_map_marker[i];
  constexpr std::uint8_t entries[] = {
      3, 0x00, 0x48, 2,   // Up arrow: up
      3, 0x00, 0x50, 3,   // Down arrow: down
      3, 0x00, 0x4B, 6,   // Left arrow: left
      3, 0x00, 0x4D, 7,   // Right arrow: right
      3, 0x00, 0x3B, 10,  // F1: help
      3, 0x00, 0x47, 11,  // Home: first item
      3, 0x00, 0x4F, 12,  // End: last item
      2, 0x05, 2,         // Ctrl-E: up
      2, 0x17, 2,         // Ctrl-W: up
      2, 0x18, 3,         // Ctrl-X: down
      2, 0x1A, 3,         // Ctrl-Z: down
      2, 0x13, 6,         // Ctrl-S: left
      2, 0x04, 7,         // Ctrl-D: right
      2, 0x1B, 8,         // Esc: escape
      2, 0x0D, 9,         // Enter: enter
      3, 0x11, 0x12, 11,  // Ctrl-Q, Ctrl-R: first item
      3, 0x11, 0x03, 12,  // Ctrl-Q, Ctrl-C: last item
      3, 0x00, 0xEF, 13,  // pointer button: pointer select
      3, 0x00, 0xEE, 8,   // pointer button: escape
      3, 0x00, 0xED, 10,  // pointer button: help
      0,                  // end of the table; the rest of the area stays 0
  };
  static_assert(sizeof entries <= menu_key_table_bytes);
  for (std::size_t i = 0; i < sizeof entries; ++i) image[key_map_marker_bytes + i] = entries[i];
  return image;
}();

// The table area itself, where the matcher looks.
inline constexpr std::span<const std::uint8_t, menu_key_table_bytes> menu_key_table =
    std::span(menu_key_map).subspan<key_map_marker_bytes, menu_key_table_bytes>();

// Bytes that a table's entries occupy, its terminator included; the whole area when it has none.
constexpr std::size_t key_table_used_bytes(std::span<const std::uint8_t> table) {
  std::size_t at = 0;
  while (at < table.size() && table[at] != 0) at += std::size_t{table[at]} + 1;
  return at < table.size() ? at + 1 : table.size();
}

static_assert(key_table_used_bytes(menu_key_table) == 73);
static_assert([] {
  for (std::size_t i = 73; i < menu_key_table.size(); ++i)
    if (menu_key_table[i] != 0) return false;
  return true;
}());

}  // namespace fakeide::menu
