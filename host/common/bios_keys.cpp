/*
 * Translates key names, typed characters and modifiers into the character and scan code pairs that
 * the BIOS returns. special_rows answers for the named keys, ascii_scan_codes for printable
 * characters, and cyrillic_keys leads from a Cyrillic letter to the Latin key it shares and so to
 * that key's scan code. keystroke_by_name() sits on top: it takes off a modifier prefix and hands
 * the rest to special_keystroke(), character_keystroke() or alt_keystroke(). Nothing is stored
 * between calls, so they may come in any order.
 */
#include "host/common/bios_keys.h"

#include <array>
#include <cctype>
#include <string>

namespace host {

namespace {

// One row per key, as the BIOS keyboard table gives it: plain, Shift, Ctrl and Alt.
struct SpecialRow {
  Special key;
  std::string_view name;
  pc::Keystroke plain, shift, ctrl, alt;  // a zero pair means the key has no such form
};

// Marks a form that the key lacks, as for Alt-Tab; special_keystroke() turns it into an empty
// result. (0, 0) would not do, since keystroke_by_name() gives that pair for Ctrl-Break.
constexpr pc::Keystroke none{0xFF, 0xFF};
constexpr pc::Keystroke ext(std::uint8_t scan) {
  return {0x00, scan};
}

// Rows are found by searching for the key or the name, so their order is free. The codes with a
// modifier follow no common step from the plain one: F1 is 3Bh and 54h with Shift, F11 is 85h and
// 87h.
constexpr std::array<SpecialRow, 26> special_rows{{
    {Special::up, "Up", ext(0x48), ext(0x48), ext(0x8D), ext(0x98)},
    {Special::down, "Down", ext(0x50), ext(0x50), ext(0x91), ext(0xA0)},
    {Special::left, "Left", ext(0x4B), ext(0x4B), ext(0x73), ext(0x9B)},
    {Special::right, "Right", ext(0x4D), ext(0x4D), ext(0x74), ext(0x9D)},
    {Special::home, "Home", ext(0x47), ext(0x47), ext(0x77), ext(0x97)},
    {Special::end, "End", ext(0x4F), ext(0x4F), ext(0x75), ext(0x9F)},
    {Special::page_up, "PgUp", ext(0x49), ext(0x49), ext(0x84), ext(0x99)},
    {Special::page_down, "PgDn", ext(0x51), ext(0x51), ext(0x76), ext(0xA1)},
    {Special::insert, "Ins", ext(0x52), ext(0x52), ext(0x92), ext(0xA2)},
    {Special::del, "Del", ext(0x53), ext(0x53), ext(0x93), ext(0xA3)},
    {Special::f1, "F1", ext(0x3B), ext(0x54), ext(0x5E), ext(0x68)},
    {Special::f2, "F2", ext(0x3C), ext(0x55), ext(0x5F), ext(0x69)},
    {Special::f3, "F3", ext(0x3D), ext(0x56), ext(0x60), ext(0x6A)},
    {Special::f4, "F4", ext(0x3E), ext(0x57), ext(0x61), ext(0x6B)},
    {Special::f5, "F5", ext(0x3F), ext(0x58), ext(0x62), ext(0x6C)},
    {Special::f6, "F6", ext(0x40), ext(0x59), ext(0x63), ext(0x6D)},
    {Special::f7, "F7", ext(0x41), ext(0x5A), ext(0x64), ext(0x6E)},
    {Special::f8, "F8", ext(0x42), ext(0x5B), ext(0x65), ext(0x6F)},
    {Special::f9, "F9", ext(0x43), ext(0x5C), ext(0x66), ext(0x70)},
    {Special::f10, "F10", ext(0x44), ext(0x5D), ext(0x67), ext(0x71)},
    {Special::f11, "F11", ext(0x85), ext(0x87), ext(0x89), ext(0x8B)},
    {Special::f12, "F12", ext(0x86), ext(0x88), ext(0x8A), ext(0x8C)},
    {Special::escape, "Esc", {0x1B, 0x01}, {0x1B, 0x01}, {0x1B, 0x01}, ext(0x01)},
    {Special::enter, "Enter", {0x0D, 0x1C}, {0x0D, 0x1C}, {0x0A, 0x1C}, ext(0x1C)},
    {Special::backspace, "Backspace", {0x08, 0x0E}, {0x08, 0x0E}, {0x7F, 0x0E}, ext(0x0E)},
    {Special::tab, "Tab", {0x09, 0x0F}, ext(0x0F), ext(0x94), none},
}};

// Scan codes of the printable ASCII characters 20h-7Eh on the US layout.
constexpr std::array<std::uint8_t, 95> ascii_scan_codes = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28, 0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34,
    0x35,  //  !"#$%&'()*+,-./
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34,
    0x35,  // 0-9:;<=>?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31,
    0x18,  // @A-O
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07,
    0x0C,  // P-Z[\]^_
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31,
    0x18,                                                                                      // `a-o
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,  // p-z{|}~
};

// The Latin key under each Cyrillic letter of the Russian layout: а..я, then ё.
constexpr std::string_view cyrillic_keys = "f,dult;pbqrkvyjghcnea[wxio]sm'.z`";

// The table starts at the space: 'A' is 41h - 20h = 33 and 'a' is 65, and both entries hold 1Eh,
// as case does not change the key. Bytes outside 20h-7Eh get 0 instead of an index beyond the
// table.
std::uint8_t ascii_scan_code(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 0x20 && u < 0x7F ? ascii_scan_codes[u - 0x20] : 0;
}

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace

std::optional<pc::Keystroke> special_keystroke(Special key, Modifier modifier) {
  for (const SpecialRow& row : special_rows) {
    if (row.key != key) continue;
    const pc::Keystroke k = modifier == Modifier::none    ? row.plain
                            : modifier == Modifier::shift ? row.shift
                            : modifier == Modifier::ctrl  ? row.ctrl
                                                          : row.alt;
    if (k == none) return std::nullopt;
    return k;
  }
  return std::nullopt;
}

pc::Keystroke character_keystroke(std::uint8_t cp866) {
  if (cp866 >= 0x20 && cp866 < 0x7F) return {cp866, ascii_scan_code(static_cast<char>(cp866))};
  // The code's number picks the letter: 03h is Ctrl-C with the scan code of C, 2Eh. So 0Dh comes
  // out as Ctrl-M, (0Dh, 32h), and 08h as Ctrl-H; the Enter and Backspace keys themselves come
  // from special_keystroke().
  if (cp866 >= 0x01 && cp866 <= 0x1A) return {cp866, ascii_scan_code(static_cast<char>('a' + cp866 - 1))};
  if (cp866 == 0x1B) return {0x1B, 0x1A};  // Ctrl-[ keeps the [ key's scan code; the Esc key is (1Bh, 01h)
  if (cp866 == 0x1C) return {0x1C, 0x2B};
  if (cp866 == 0x1D) return {0x1D, 0x1B};
  if (cp866 == 0x1E) return {0x1E, 0x07};
  if (cp866 == 0x1F) return {0x1F, 0x0C};
  if (cp866 == 0x7F) return {0x7F, 0x0E};
  // A Cyrillic letter keeps its own character and borrows only the scan code: E1h (с) leads to 'c'
  // and gives (E1h, 2Eh).
  if (const auto latin = latin_key(cp866)) return {cp866, ascii_scan_code(*latin)};
  return {cp866, 0};
}

std::optional<char> latin_key(std::uint8_t cp866) {
  // Cyrillic: А..Я at 80h-9Fh, а..п at A0h-AFh, р..я at E0h-EFh, Ё and ё at F0h and F1h.
  int letter = -1;
  // The small letters lie in two runs, so the second one starts at 16: E1h gives 1 + 16 = 17, the
  // same index as its capital, 91h. Index 32 is the ё that stands last in cyrillic_keys.
  if (cp866 >= 0x80 && cp866 <= 0x9F)
    letter = cp866 - 0x80;
  else if (cp866 >= 0xA0 && cp866 <= 0xAF)
    letter = cp866 - 0xA0;
  else if (cp866 >= 0xE0 && cp866 <= 0xEF)
    letter = cp866 - 0xE0 + 16;
  else if (cp866 == 0xF0 || cp866 == 0xF1)
    letter = 32;
  if (letter < 0) return std::nullopt;
  return cyrillic_keys[static_cast<std::size_t>(letter)];
}

std::optional<pc::Keystroke> alt_keystroke(char ascii) {
  const auto u = static_cast<unsigned char>(ascii);
  if (std::isalpha(u)) return pc::Keystroke{0, ascii_scan_code(static_cast<char>(std::tolower(u)))};
  // With Alt the digits do not give their plain scan codes but a run of their own: '1' is 78h and
  // '9' is 80h, and 0, - and = follow it.
  if (ascii >= '1' && ascii <= '9') return pc::Keystroke{0, static_cast<std::uint8_t>(0x78 + (ascii - '1'))};
  if (ascii == '0') return pc::Keystroke{0, 0x81};
  if (ascii == '-') return pc::Keystroke{0, 0x82};
  if (ascii == '=') return pc::Keystroke{0, 0x83};
  return std::nullopt;
}

std::optional<pc::Keystroke> keystroke_by_name(std::string_view name) {
  // Tested before the prefixes, which would cut this name to Break, and no row holds that.
  if (iequals(name, "Ctrl-Break")) return pc::Keystroke{0, 0};
  if (iequals(name, "Space")) return character_keystroke(' ');
  if (iequals(name, "Escape")) return special_keystroke(Special::escape, Modifier::none);
  if (iequals(name, "Return")) return special_keystroke(Special::enter, Modifier::none);
  if (iequals(name, "PageUp")) return special_keystroke(Special::page_up, Modifier::none);
  if (iequals(name, "PageDown")) return special_keystroke(Special::page_down, Modifier::none);
  if (iequals(name, "Delete")) return special_keystroke(Special::del, Modifier::none);
  if (iequals(name, "Insert")) return special_keystroke(Special::insert, Modifier::none);

  Modifier modifier = Modifier::none;
  constexpr std::pair<std::string_view, Modifier> prefixes[] = {
      {"Shift-", Modifier::shift}, {"Ctrl-", Modifier::ctrl}, {"Alt-", Modifier::alt}};
  // Only one prefix comes off, so Ctrl-Alt-X gives no keystroke. The size test leaves a bare
  // "Ctrl-" whole, while "Alt--" is still the minus key with Alt.
  for (const auto& [prefix, m] : prefixes)
    if (name.size() > prefix.size() && iequals(name.substr(0, prefix.size()), prefix)) {
      modifier = m;
      name.remove_prefix(prefix.size());
      break;
    }
  for (const SpecialRow& row : special_rows)
    if (iequals(name, row.name)) return special_keystroke(row.key, modifier);
  if (name.size() != 1) return std::nullopt;
  const char c = name[0];
  switch (modifier) {
    case Modifier::none:
      return character_keystroke(static_cast<std::uint8_t>(c));
    case Modifier::alt:
      return alt_keystroke(c);
    case Modifier::ctrl:
      if (std::isalpha(static_cast<unsigned char>(c)))
        return character_keystroke(
            static_cast<std::uint8_t>(std::tolower(static_cast<unsigned char>(c)) - 'a' + 1));
      if (c == '2' || c == '@') return pc::Keystroke{0, 0x03};
      // These signs lie 40h above their control codes: '[' is 5Bh, which gives 1Bh and so (1Bh,
      // 1Ah).
      if (c == '[' || c == '\\' || c == ']' || c == '^' || c == '_')
        return character_keystroke(static_cast<std::uint8_t>(c - 0x40));
      return std::nullopt;
    case Modifier::shift:
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace host
