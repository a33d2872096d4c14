/*
 * Prints the greeting through the caller's console, giving each letter of the name its own
 * blinking colour and the message one fixed attribute.
 */
#include "roaches/banner.h"

#include "pc/cp866.h"

namespace roaches {

namespace {

using pc::operator""_cp866;

constexpr auto name = " SHUSHERY "_cp866;
static_assert(name.size() == 10);
constexpr auto message = "already lives in your computer! Wait for him... "_cp866;
static_assert(message.size() == 48);

constexpr std::uint8_t blink = 0x80;
constexpr std::uint8_t green_on_black_bright = 0x0A;

}  // namespace

void show_banner(console::Console& con) {
  for (std::size_t i = 1; i <= name.size(); ++i) {
    // Foreground i with its intensity bit set: 9 ... 15, then 8, 9, 10.
    con.set_text_colour(static_cast<std::uint8_t>(blink + i));
    con.raise_intensity();
    con.write_char(name[i - 1]);
  }
  // Replaces the whole attribute, so the blink and the background found earlier end here; without
  // its intensity bit 0Ah becomes 02h.
  con.set_attribute(green_on_black_bright);
  con.lower_intensity();
  con.write_text(message);
  con.write_line();
}

}  // namespace roaches
