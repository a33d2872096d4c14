/*
 * Reads a PSF console font, packed with gzip or plain, and picks its glyphs by Unicode character.
 * read_font_bytes() loads the file, parse_psf() checks it and maps characters to glyph numbers,
 * and two functions copy the bitmaps out: font_from_psf() in the order of code page 866,
 * unicode_glyphs_from_psf() keyed by character. Failures travel as an empty optional with the
 * reason in error. The parsers refuse fonts that are not 8 x 16 or lack a Unicode table, and the
 * copying relies on that and on their bounds checks.
 */
#include "host/common/font_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "pc/cp866.h"

namespace host {

namespace {

// Code page 866 pictures that the VGA fonts draw under another code point.
struct Alias {
  char32_t wanted;
  char32_t instead;
};
constexpr std::array<Alias, 2> aliases = {{
    {U'\u25BA', U'\u25B6'},  // ► black right-pointing pointer: black right-pointing triangle
    {U'\u25C4', U'\u25C0'},  // ◄ black left-pointing pointer: black left-pointing triangle
}};

// An index into the font's bytes, not a copy, so it holds only for the span it was parsed from.
// Glyph number n starts at glyphs_offset + n * bytes_per_glyph.
struct Psf {
  std::size_t glyph_count = 0;
  std::size_t bytes_per_glyph = 0;
  std::size_t glyphs_offset = 0;
  std::unordered_map<char32_t, std::size_t> glyph_of;
};

// The caller makes sure that four bytes are there. The top one is widened before its shift because
// 80h or more, moved up by 24 bits, does not fit a signed int.
std::uint32_t le32(std::span<const unsigned char> b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

std::optional<Psf> parse_psf1(std::span<const unsigned char> b, std::string& error) {
  const unsigned mode = b[2];
  Psf psf;
  psf.bytes_per_glyph = b[3];
  psf.glyph_count = (mode & 1) ? 512 : 256;
  psf.glyphs_offset = 4;
  if (psf.bytes_per_glyph != 16) return error = "not an 8 x 16 font", std::nullopt;
  if ((mode & 2) == 0) return error = "the font has no Unicode table", std::nullopt;
  std::size_t at = psf.glyphs_offset + psf.glyph_count * psf.bytes_per_glyph;
  // Only the bitmaps must be complete: 4 + 256 * 16 = 4100 bytes for 256 glyphs. A Unicode table
  // that ends early just maps fewer characters.
  if (at > b.size()) return error = "the font file is cut short", std::nullopt;
  std::size_t glyph = 0;
  bool in_sequence = false;
  // The table lists 16-bit characters glyph by glyph: FFFFh ends a glyph's list, and FFFEh starts
  // its sequences of several characters, which are skipped up to that end. Stopping at glyph_count
  // keeps the stored numbers within the bitmaps checked above.
  for (; at + 1 < b.size() && glyph < psf.glyph_count; at += 2) {
    const char32_t u = b[at] | (b[at + 1] << 8);
    if (u == 0xFFFF) {
      ++glyph;
      in_sequence = false;
    } else if (u == 0xFFFE) {
      in_sequence = true;
    } else if (!in_sequence) {
      // The first glyph that claims a character keeps it.
      psf.glyph_of.try_emplace(u, glyph);
    }
  }
  return psf;
}

std::optional<Psf> parse_psf2(std::span<const unsigned char> b, std::string& error) {
  if (b.size() < 32) return error = "the font file is cut short", std::nullopt;
  Psf psf;
  psf.glyphs_offset = le32(b, 8);
  const std::uint32_t flags = le32(b, 12);
  psf.glyph_count = le32(b, 16);
  psf.bytes_per_glyph = le32(b, 20);
  if (le32(b, 24) != 16 || le32(b, 28) != 8 || psf.bytes_per_glyph != 16)
    return error = "not an 8 x 16 font", std::nullopt;
  if ((flags & 1) == 0) return error = "the font has no Unicode table", std::nullopt;
  // With 16 bytes per glyph already required, this holds the bitmaps to 1 MiB.
  if (psf.glyph_count > 65536) return error = "the font claims too many glyphs", std::nullopt;
  std::size_t at = psf.glyphs_offset + psf.glyph_count * psf.bytes_per_glyph;
  // The offset is tested by itself too, since its sum with the bitmaps' size could wrap where
  // size_t has 32 bits.
  if (psf.glyphs_offset > b.size() || at > b.size())
    return error = "the font file is cut short", std::nullopt;
  std::size_t glyph = 0;
  bool in_sequence = false;
  while (at < b.size() && glyph < psf.glyph_count) {
    // FFh and FEh never occur in UTF-8, so they can mark the end of a glyph's list and the start
    // of its sequences.
    if (b[at] == 0xFF) {
      ++glyph;
      in_sequence = false;
      ++at;
    } else if (b[at] == 0xFE) {
      in_sequence = true;
      ++at;
    } else {
      const auto decoded =
          pc::decode_utf8(std::string_view(reinterpret_cast<const char*>(b.data() + at), b.size() - at));
      if (!decoded) {
        ++at;  // a broken table entry: skip the byte, keep the rest
        continue;
      }
      if (!in_sequence) psf.glyph_of.try_emplace(decoded->character, glyph);
      at += decoded->length;
    }
  }
  return psf;
}

std::optional<Psf> parse_psf(std::span<const unsigned char> b, std::string& error) {
  // The size test also covers the mode and the glyph height, which parse_psf1() reads without a
  // check of its own.
  if (b.size() >= 4 && b[0] == 0x36 && b[1] == 0x04) return parse_psf1(b, error);
  if (b.size() >= 4 && b[0] == 0x72 && b[1] == 0xB5 && b[2] == 0x4A && b[3] == 0x86)
    return parse_psf2(b, error);
  error = "not a PSF font";
  return std::nullopt;
}

// A box of the cell's size, for a character whose font has neither it nor a replacement.
constexpr UnicodeGlyphs::Glyph hollow_box = {0x00, 0x00, 0x7E, 0x42, 0x42, 0x42, 0x42, 0x42,
                                             0x42, 0x42, 0x42, 0x42, 0x7E, 0x00, 0x00, 0x00};

}  // namespace

UnicodeGlyphs::Glyph UnicodeGlyphs::glyph(char32_t character) const {
  // A missing character falls back to the replacement character, then to a question mark, then to
  // the box, so the caller gets something to draw.
  for (const char32_t shown : {character, U'\uFFFD', U'?'})
    if (const auto found = glyphs.find(shown); found != glyphs.end()) return found->second;
  return hollow_box;
}

std::optional<UnicodeGlyphs> unicode_glyphs_from_psf(std::span<const unsigned char> b, std::string& error) {
  const std::optional<Psf> psf = parse_psf(b, error);
  if (!psf) return std::nullopt;
  UnicodeGlyphs out;
  out.glyphs.reserve(psf->glyph_of.size());
  for (const auto& [character, index] : psf->glyph_of) {
    UnicodeGlyphs::Glyph glyph{};
    std::copy_n(b.begin() + static_cast<std::ptrdiff_t>(psf->glyphs_offset + index * psf->bytes_per_glyph),
                pc::glyph_height, glyph.begin());
    out.glyphs.emplace(character, glyph);
  }
  return out;
}

std::optional<pc::Font> font_from_psf(std::span<const unsigned char> b, std::string& error) {
  const std::optional<Psf> psf = parse_psf(b, error);
  if (!psf) return std::nullopt;

  pc::Font font;
  for (int code = 0; code < 256; ++code) {
    char32_t wanted = pc::cp866_unicode[static_cast<std::size_t>(code)];
    auto found = psf->glyph_of.find(wanted);
    // An alias counts only if the font lacks the wanted character itself.
    for (const Alias& alias : aliases)
      if (found == psf->glyph_of.end() && alias.wanted == wanted) found = psf->glyph_of.find(alias.instead);
    if (code == 0 || found == psf->glyph_of.end()) continue;  // NUL and unknown glyphs stay blank
    const std::size_t from = psf->glyphs_offset + found->second * psf->bytes_per_glyph;
    std::copy_n(b.begin() + static_cast<std::ptrdiff_t>(from), pc::glyph_height,
                font.patterns.begin() + code * pc::glyph_height);
  }
  return font;
}

namespace {

std::optional<std::vector<unsigned char>> read_font_bytes(const std::string& path_or_empty, std::string& path,
                                                          std::string& error) {
  const bool is_default = path_or_empty.empty();
  path = is_default ? default_font_file : path_or_empty;
  // Non-blocking, and only a regular file is read: a FIFO put in the file's place after the settings
  // were checked would otherwise block the open until someone writes to it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot open the font " + path + ": " + std::strerror(errno);
    if (is_default) error += " (Debian package console-setup-linux)";
    return std::nullopt;
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    error = "the font " + path + " is not a regular file";
    return std::nullopt;
  }
  // On success the stream owns fd, and gzclose() closes both; only after a failure must fd be
  // closed directly.
  gzFile file = gzdopen(fd, "rb");  // reads plain files as they are, too
  if (file == nullptr) {
    ::close(fd);
    error = "cannot read the font " + path;
    return std::nullopt;
  }
  std::vector<unsigned char> bytes;
  std::array<unsigned char, 16384> chunk;
  int got = 0;
  constexpr std::size_t largest_font = 4u << 20;
  // The limit counts unpacked bytes, so a small packed file cannot fill the memory. Reading stops
  // there without an error, and the parser then sees just the beginning.
  while ((got = gzread(file, chunk.data(), chunk.size())) > 0 && bytes.size() < largest_font)
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + got);
  const bool read_failed = got < 0;
  gzclose(file);
  if (read_failed) {
    error = "cannot read the font " + path;
    return std::nullopt;
  }
  return bytes;
}

}  // namespace

std::optional<pc::Font> load_font_file(const std::string& path_or_empty, std::string& error) {
  std::string path;
  const auto bytes = read_font_bytes(path_or_empty, path, error);
  if (!bytes) return std::nullopt;
  auto font = font_from_psf(*bytes, error);
  // The parsers' messages do not name the file, unlike those of read_font_bytes(), so the path
  // goes in front here.
  if (!font) error = path + ": " + error;
  return font;
}

std::optional<UnicodeGlyphs> load_unicode_glyphs(const std::string& path_or_empty, std::string& error) {
  std::string path;
  const auto bytes = read_font_bytes(path_or_empty, path, error);
  if (!bytes) return std::nullopt;
  auto glyphs = unicode_glyphs_from_psf(*bytes, error);
  if (!glyphs) error = path + ": " + error;
  return glyphs;
}

}  // namespace host
