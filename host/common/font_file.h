// The text font of the machine, read from console-setup's 8 x 16 VGA fonts (PSF files): their Unicode
// tables say which glyph each code page 866 character has.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>

#include "pc/font.h"

namespace host {

inline constexpr const char* default_font_file = "/usr/share/consolefonts/FullCyrSlav-VGA16.psf.gz";

// Builds the code page 866 font from a PSF 1 or PSF 2 font of 8 x 16 glyphs with a Unicode table (gzip
// compressed or not). Characters the font lacks take a documented alias (see the .cpp) or a blank.
std::optional<pc::Font> font_from_psf(std::span<const unsigned char> psf, std::string& error);

// Every glyph of a font by the Unicode characters its table gives it: text beyond code page 866 (a
// shell's) drawn as the console draws it.
struct UnicodeGlyphs {
  using Glyph = std::array<std::uint8_t, pc::glyph_height>;
  std::unordered_map<char32_t, Glyph> glyphs;
  // The glyph of `character`; the font's replacement character (U+FFFD, else a question mark) where it
  // has none, and a hollow box where it has neither.
  Glyph glyph(char32_t character) const;
};
std::optional<UnicodeGlyphs> unicode_glyphs_from_psf(std::span<const unsigned char> psf, std::string& error);

// Reads `path` (the default file when empty); only a regular file, and never blocks on one that is not.
// On failure a message that names the file, and for the default file the Debian package that carries it.
std::optional<pc::Font> load_font_file(const std::string& path, std::string& error);
// The same file's glyphs by Unicode character, with the same messages.
std::optional<UnicodeGlyphs> load_unicode_glyphs(const std::string& path, std::string& error);

}  // namespace host
