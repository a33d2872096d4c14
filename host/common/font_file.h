// The text font of the machine, read from console-setup's 8 x 16 VGA fonts (PSF files): their Unicode
// tables say which glyph each code page 866 character has.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "pc/font.h"

namespace host {

inline constexpr const char* default_font_file = "/usr/share/consolefonts/FullCyrSlav-VGA16.psf.gz";

// Builds the code page 866 font from a PSF 1 or PSF 2 font of 8 x 16 glyphs with a Unicode table (gzip
// compressed or not). Characters the font lacks take a documented alias (see the .cpp) or a blank.
std::optional<pc::Font> font_from_psf(std::span<const unsigned char> psf, std::string& error);

// Reads `path` (the default file when empty); only a regular file, and never blocks on one that is not.
// On failure a message that names the file, and for the default file the Debian package that carries it.
std::optional<pc::Font> load_font_file(const std::string& path, std::string& error);

}  // namespace host
