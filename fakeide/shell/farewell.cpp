/*
 * Writes the closing text from arrays that were XORed with a running key at compile time.
 * show_farewell repeats the key sequence of scrambled while it writes, which restores each byte
 * because XOR undoes itself. The two loops must therefore start from the same key and step it
 * alike.
 */
#include "fakeide/shell/farewell.h"

#include <array>
#include <cstddef>

#include "fakeide/frame/frame.h"
#include "pc/cp866.h"

namespace fakeide {

namespace {

// The code page 866 bytes of the text, scrambled. Only the result reaches the program: the readable
// text lives and dies in the compiler.
template <pc::Utf8Literal Text>
consteval auto scrambled() {
  constexpr auto plain = pc::operator""_cp866<Text>();
  std::array<std::uint8_t, plain.size()> stored{};
  std::uint8_t key = farewell_key_start;
  // Byte 0 is XORed with 9Dh, byte 1 with 9Eh; the longest line, 50 bytes, ends at CEh, short of
  // the wrap.
  for (std::size_t i = 0; i < stored.size(); ++i, ++key)
    stored[i] = static_cast<std::uint8_t>(plain[i] ^ key);
  return stored;
}

constexpr auto line_1 = scrambled<"Спасибо за приятно проведённое время!">();
constexpr auto line_2 = scrambled<"Ваши файлы не пострадали (почти все).">();
constexpr auto line_3 = scrambled<"Ваши нервы, надеемся, тоже в порядке.">();
constexpr auto line_4 = scrambled<"До новых встреч! Выключайте компьютер осторожно...">();
static_assert(line_1.size() == 37 && line_2.size() == 37 && line_3.size() == 37);
static_assert(line_4.size() == 50);

constexpr std::array<std::span<const std::uint8_t>, 4> lines = {line_1, line_2, line_3, line_4};
constexpr std::array<int, 4> rows = {1, 2, 3, 5};  // row 4 stays blank

}  // namespace

void show_farewell(console::Console& con) {
  set_colours(con, 7, 0);
  con.clear_window();
  for (std::size_t j = 0; j < lines.size(); ++j) {
    // The key restarts for each line because each array was scrambled on its own.
    std::uint8_t key = farewell_key_start;
    for (std::size_t i = 1; i <= lines[j].size(); ++i, ++key) {
      con.move_cursor(static_cast<int>(i), rows[j]);
      con.write_char(static_cast<std::uint8_t>(lines[j][i - 1] ^ key));
    }
  }
}

std::span<const std::uint8_t> stored_farewell_line(int line) {
  // Lines count from 1; 0 or 5 gives an empty span instead of an index outside the array.
  if (line < 1 || line > static_cast<int>(lines.size())) return {};
  return lines[static_cast<std::size_t>(line - 1)];
}

}  // namespace fakeide
