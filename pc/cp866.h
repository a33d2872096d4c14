// Code page 866: the byte a PC shows for each Unicode character and back, and a compile-time converter
// so that texts stand in the source as readable UTF-8 and reach the screen as code page 866 bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pc {

// What the PC shows for each byte, including the pictures of the control codes 00h-1Fh and 7Fh.
inline constexpr std::array<char32_t, 256> cp866_unicode = [] {
  std::array<char32_t, 256> map{};
  constexpr char32_t low[32] = {U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660',
                                U'\u2022', U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A',
                                U'\u266B', U'\u263C', U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6',
                                U'\u00A7', U'\u25AC', U'\u21A8', U'\u2191', U'\u2193', U'\u2192', U'\u2190',
                                U'\u221F', U'\u2194', U'\u25B2', U'\u25BC'};
  constexpr char32_t box[48] = {U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562',
                                U'\u2556', U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C',
                                U'\u255B', U'\u2510', U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500',
                                U'\u253C', U'\u255E', U'\u255F', U'\u255A', U'\u2554', U'\u2569', U'\u2566',
                                U'\u2560', U'\u2550', U'\u256C', U'\u2567', U'\u2568', U'\u2564', U'\u2565',
                                U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B', U'\u256A', U'\u2518',
                                U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580'};
  constexpr char32_t high[16] = {U'\u0401', U'\u0451', U'\u0404', U'\u0454', U'\u0407', U'\u0457',
                                 U'\u040E', U'\u045E', U'\u00B0', U'\u2219', U'\u00B7', U'\u221A',
                                 U'\u2116', U'\u00A4', U'\u25A0', U'\u00A0'};
  for (int i = 0; i < 32; ++i) map[i] = low[i];
  for (int i = 0x20; i < 0x7F; ++i) map[i] = static_cast<char32_t>(i);
  map[0x7F] = U'\u2302';
  for (int i = 0; i < 48; ++i) map[0x80 + i] = static_cast<char32_t>(0x0410 + i);  // А..Я, а..п
  for (int i = 0; i < 48; ++i) map[0xB0 + i] = box[i];
  for (int i = 0; i < 16; ++i) map[0xE0 + i] = static_cast<char32_t>(0x0440 + i);  // р..я
  for (int i = 0; i < 16; ++i) map[0xF0 + i] = high[i];
  return map;
}();

// The code page 866 byte of a character; printable ASCII maps to itself, not to a control picture.
constexpr std::optional<std::uint8_t> cp866_from_unicode(char32_t c) {
  if (c < 0x80) return static_cast<std::uint8_t>(c);
  for (int i = 0x80; i < 256; ++i)
    if (cp866_unicode[i] == c) return static_cast<std::uint8_t>(i);
  for (int i = 1; i < 0x20; ++i)
    if (cp866_unicode[i] == c) return static_cast<std::uint8_t>(i);
  if (c == U'\u2302') return 0x7F;
  return std::nullopt;
}

// Appends the UTF-8 form of c.
void append_utf8(std::string& out, char32_t c);

// Decodes the UTF-8 sequence at the start of `bytes`: the character and its length, or nothing when
// the bytes are not (yet) a whole valid sequence. `complete` tells a truncated sequence from a bad one.
struct Utf8Decoded {
  char32_t character = 0;
  std::size_t length = 0;
};
constexpr std::optional<Utf8Decoded> decode_utf8(std::string_view bytes, bool* truncated = nullptr) {
  if (truncated) *truncated = false;
  if (bytes.empty()) return std::nullopt;
  const auto lead = static_cast<unsigned char>(bytes[0]);
  std::size_t length = 0;
  char32_t c = 0;
  if (lead < 0x80) return Utf8Decoded{lead, 1};
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    c = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    c = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    c = lead & 0x07;
  } else
    return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= bytes.size()) {
      if (truncated) *truncated = true;
      return std::nullopt;
    }
    const auto next = static_cast<unsigned char>(bytes[i]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (next & 0x3F);
  }
  constexpr char32_t smallest[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < smallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
  return Utf8Decoded{c, length};
}

// A text converted at compile time; N bounds its length.
template <std::size_t N>
struct Cp866Text {
  std::array<char, N> bytes{};
  std::size_t length = 0;
  constexpr std::size_t size() const { return length; }
  constexpr std::string_view view() const { return {bytes.data(), length}; }
  constexpr operator std::string_view() const { return view(); }
  std::string str() const { return std::string(view()); }
  constexpr std::uint8_t operator[](std::size_t i) const { return static_cast<std::uint8_t>(bytes[i]); }
};

template <std::size_t N>
struct Utf8Literal {
  char bytes[N]{};
  consteval Utf8Literal(const char (&text)[N]) {
    for (std::size_t i = 0; i < N; ++i) bytes[i] = text[i];
  }
};

namespace detail {
// Called only when a literal holds a character that code page 866 lacks: not constexpr, so the
// literal fails to compile.
inline void character_not_in_code_page_866() {}
}  // namespace detail

template <Utf8Literal S>
consteval auto operator""_cp866() {
  constexpr std::size_t capacity = sizeof(S.bytes);
  Cp866Text<capacity> out{};
  std::string_view rest(S.bytes, capacity - 1);
  while (!rest.empty()) {
    const auto decoded = decode_utf8(rest);
    if (!decoded) detail::character_not_in_code_page_866();
    const auto byte = cp866_from_unicode(decoded->character);
    if (!byte) detail::character_not_in_code_page_866();
    out.bytes[out.length++] = static_cast<char>(*byte);
    rest.remove_prefix(decoded->length);
  }
  return out;
}

}  // namespace pc
