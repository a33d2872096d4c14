// The texts the viewer prints, in the bytes DOS prints them: ASCII, every line ended by CR LF. The 16-bit
// viewer is assembled from these same constants (a generated include), so the two never drift apart.
#pragma once

#include <string_view>

namespace picshow::messages {

inline constexpr std::string_view help_text =
    "       Command line display overrides:\r\n"
    "       /CGA - CGA card\r\n"
    "       /EGA - EGA card\r\n"
    "       /VGA - VGA and super VGA cards\r\n"
    "       /HER - Hercules monochrome card\r\n"
    "       /VER - Displays version information\r\n";

inline constexpr std::string_view version_text =
    "This is a self executing picture created by Halcyon Mosaicry, from Velquorin\r\n"
    "14 Lantern Row, Brackenford BF4 7QX, England. The version\r\n"
    "number of the software in this picture is 1.1.\r\n";

inline constexpr std::string_view no_card_text = "No graphics card available\r\n";

inline constexpr std::string_view inappropriate_text = "Inappropriate video card.\r\n";

// DOS prints a text up to a dollar sign, so none may hold one; the viewer prints ASCII only.
constexpr bool printable_by_dos(std::string_view text) {
  for (const char c : text) {
    if (c == '$' || static_cast<unsigned char>(c) > 0x7F) {
      return false;
    }
  }
  return !text.empty();
}
static_assert(printable_by_dos(help_text) && printable_by_dos(version_text) &&
              printable_by_dos(no_card_text) && printable_by_dos(inappropriate_text));

}  // namespace picshow::messages
