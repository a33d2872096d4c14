// What picshow prints, each line ended by CR LF and the whole by the '$' that DOS function 09h stops at.
#pragma once

#include <string_view>

namespace picshow {

inline constexpr std::string_view help_text =
    "       Command line display overrides:\r\n"
    "       /CGA - CGA card\r\n"
    "       /EGA - EGA card\r\n"
    "       /VGA - VGA and super VGA cards\r\n"
    "       /HER - Hercules monochrome card\r\n"
    "       /VER - Displays version information\r\n"
    "$";

inline constexpr std::string_view version_text =
    "This is a self executing picture created by Halcyon Mosaicry, from Velquorin\r\n"
    "Software, 14 Fernhollow Lane, Ashcombe Regis SN9 4QT, England. The version\r\n"
    "number of the software in this picture is 1.1.\r\n"
    "$";

inline constexpr std::string_view no_graphics_card_text = "No graphics card available\r\n$";
inline constexpr std::string_view inappropriate_card_text = "Inappropriate video card.\r\n$";
// When the program's own load image holds no picture that can be shown (a damaged file).
inline constexpr std::string_view damaged_picture_text = "The picture in this file is damaged.\r\n$";

// The PC's text screen is 80 columns wide: a longer line would wrap mid-word.
inline constexpr std::size_t longest_line = 79;

constexpr bool dos_text(std::string_view text) {
  if (text.empty() || text.back() != '$' || text.find('$') != text.size() - 1) return false;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    const bool line_end = text[i] == '\n';
    if (line_end != (i > 0 && text[i - 1] == '\r')) return false;
    if (static_cast<unsigned char>(text[i]) >= 0x80) return false;  // ASCII only
    if (line_end) {
      if (i - 1 - line_start > longest_line) return false;
      line_start = i + 1;
    }
  }
  return text[text.size() - 2] == '\n';
}
static_assert(dos_text(help_text) && dos_text(version_text) && dos_text(no_graphics_card_text) &&
              dos_text(inappropriate_card_text) && dos_text(damaged_picture_text));

}  // namespace picshow
