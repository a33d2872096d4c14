#include "host/window/window_keys.h"

#include <array>

#include "host/common/bios_keys.h"
#include "pc/cp866.h"

namespace host {

namespace {

// One row per physical key: SDL's name (a USB usage), the PC's set 1 make code, and the character the
// key carries on the US layout, which names it in the BIOS's Ctrl and Alt tables.
struct PhysicalKey {
  SDL_Scancode key;
  std::uint8_t scan_code;
  char us_character;
};

constexpr std::array<PhysicalKey, 82> physical_keys{{
    {SDL_SCANCODE_ESCAPE, 0x01, 0},
    {SDL_SCANCODE_1, 0x02, '1'},
    {SDL_SCANCODE_2, 0x03, '2'},
    {SDL_SCANCODE_3, 0x04, '3'},
    {SDL_SCANCODE_4, 0x05, '4'},
    {SDL_SCANCODE_5, 0x06, '5'},
    {SDL_SCANCODE_6, 0x07, '6'},
    {SDL_SCANCODE_7, 0x08, '7'},
    {SDL_SCANCODE_8, 0x09, '8'},
    {SDL_SCANCODE_9, 0x0A, '9'},
    {SDL_SCANCODE_0, 0x0B, '0'},
    {SDL_SCANCODE_MINUS, 0x0C, '-'},
    {SDL_SCANCODE_EQUALS, 0x0D, '='},
    {SDL_SCANCODE_BACKSPACE, 0x0E, 0},
    {SDL_SCANCODE_TAB, 0x0F, 0},
    {SDL_SCANCODE_Q, 0x10, 'q'},
    {SDL_SCANCODE_W, 0x11, 'w'},
    {SDL_SCANCODE_E, 0x12, 'e'},
    {SDL_SCANCODE_R, 0x13, 'r'},
    {SDL_SCANCODE_T, 0x14, 't'},
    {SDL_SCANCODE_Y, 0x15, 'y'},
    {SDL_SCANCODE_U, 0x16, 'u'},
    {SDL_SCANCODE_I, 0x17, 'i'},
    {SDL_SCANCODE_O, 0x18, 'o'},
    {SDL_SCANCODE_P, 0x19, 'p'},
    {SDL_SCANCODE_LEFTBRACKET, 0x1A, '['},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B, ']'},
    {SDL_SCANCODE_RETURN, 0x1C, 0},
    {SDL_SCANCODE_A, 0x1E, 'a'},
    {SDL_SCANCODE_S, 0x1F, 's'},
    {SDL_SCANCODE_D, 0x20, 'd'},
    {SDL_SCANCODE_F, 0x21, 'f'},
    {SDL_SCANCODE_G, 0x22, 'g'},
    {SDL_SCANCODE_H, 0x23, 'h'},
    {SDL_SCANCODE_J, 0x24, 'j'},
    {SDL_SCANCODE_K, 0x25, 'k'},
    {SDL_SCANCODE_L, 0x26, 'l'},
    {SDL_SCANCODE_SEMICOLON, 0x27, ';'},
    {SDL_SCANCODE_APOSTROPHE, 0x28, '\''},
    {SDL_SCANCODE_GRAVE, 0x29, '`'},
    {SDL_SCANCODE_BACKSLASH, 0x2B, '\\'},
    {SDL_SCANCODE_NONUSHASH, 0x2B, '\\'},
    {SDL_SCANCODE_Z, 0x2C, 'z'},
    {SDL_SCANCODE_X, 0x2D, 'x'},
    {SDL_SCANCODE_C, 0x2E, 'c'},
    {SDL_SCANCODE_V, 0x2F, 'v'},
    {SDL_SCANCODE_B, 0x30, 'b'},
    {SDL_SCANCODE_N, 0x31, 'n'},
    {SDL_SCANCODE_M, 0x32, 'm'},
    {SDL_SCANCODE_COMMA, 0x33, ','},
    {SDL_SCANCODE_PERIOD, 0x34, '.'},
    {SDL_SCANCODE_SLASH, 0x35, '/'},
    {SDL_SCANCODE_KP_MULTIPLY, 0x37, '*'},
    {SDL_SCANCODE_SPACE, 0x39, ' '},
    {SDL_SCANCODE_F1, 0x3B, 0},
    {SDL_SCANCODE_F2, 0x3C, 0},
    {SDL_SCANCODE_F3, 0x3D, 0},
    {SDL_SCANCODE_F4, 0x3E, 0},
    {SDL_SCANCODE_F5, 0x3F, 0},
    {SDL_SCANCODE_F6, 0x40, 0},
    {SDL_SCANCODE_F7, 0x41, 0},
    {SDL_SCANCODE_F8, 0x42, 0},
    {SDL_SCANCODE_F9, 0x43, 0},
    {SDL_SCANCODE_F10, 0x44, 0},
    {SDL_SCANCODE_KP_7, 0x47, '7'},
    {SDL_SCANCODE_KP_8, 0x48, '8'},
    {SDL_SCANCODE_KP_9, 0x49, '9'},
    {SDL_SCANCODE_KP_MINUS, 0x4A, '-'},
    {SDL_SCANCODE_KP_4, 0x4B, '4'},
    {SDL_SCANCODE_KP_5, 0x4C, '5'},
    {SDL_SCANCODE_KP_6, 0x4D, '6'},
    {SDL_SCANCODE_KP_PLUS, 0x4E, '+'},
    {SDL_SCANCODE_KP_1, 0x4F, '1'},
    {SDL_SCANCODE_KP_2, 0x50, '2'},
    {SDL_SCANCODE_KP_3, 0x51, '3'},
    {SDL_SCANCODE_KP_0, 0x52, '0'},
    {SDL_SCANCODE_KP_PERIOD, 0x53, '.'},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x56, '\\'},
    {SDL_SCANCODE_F11, 0x57, 0},
    {SDL_SCANCODE_F12, 0x58, 0},
    {SDL_SCANCODE_KP_ENTER, 0x1C, 0},
    {SDL_SCANCODE_KP_DIVIDE, 0x35, '/'},
}};

// The keys that give a keystroke of their own, without a character from the layout. The keypad's
// digits are here for NumLock off; with it on they type digits.
struct SpecialKey {
  SDL_Scancode key;
  Special special;
  bool keypad_digit;
};

constexpr std::array<SpecialKey, 36> special_keys{{
    {SDL_SCANCODE_UP, Special::up, false},          {SDL_SCANCODE_DOWN, Special::down, false},
    {SDL_SCANCODE_LEFT, Special::left, false},      {SDL_SCANCODE_RIGHT, Special::right, false},
    {SDL_SCANCODE_HOME, Special::home, false},      {SDL_SCANCODE_END, Special::end, false},
    {SDL_SCANCODE_PAGEUP, Special::page_up, false}, {SDL_SCANCODE_PAGEDOWN, Special::page_down, false},
    {SDL_SCANCODE_INSERT, Special::insert, false},  {SDL_SCANCODE_DELETE, Special::del, false},
    {SDL_SCANCODE_F1, Special::f1, false},          {SDL_SCANCODE_F2, Special::f2, false},
    {SDL_SCANCODE_F3, Special::f3, false},          {SDL_SCANCODE_F4, Special::f4, false},
    {SDL_SCANCODE_F5, Special::f5, false},          {SDL_SCANCODE_F6, Special::f6, false},
    {SDL_SCANCODE_F7, Special::f7, false},          {SDL_SCANCODE_F8, Special::f8, false},
    {SDL_SCANCODE_F9, Special::f9, false},          {SDL_SCANCODE_F10, Special::f10, false},
    {SDL_SCANCODE_F11, Special::f11, false},        {SDL_SCANCODE_F12, Special::f12, false},
    {SDL_SCANCODE_ESCAPE, Special::escape, false},  {SDL_SCANCODE_RETURN, Special::enter, false},
    {SDL_SCANCODE_KP_ENTER, Special::enter, false}, {SDL_SCANCODE_BACKSPACE, Special::backspace, false},
    {SDL_SCANCODE_TAB, Special::tab, false},        {SDL_SCANCODE_KP_8, Special::up, true},
    {SDL_SCANCODE_KP_2, Special::down, true},       {SDL_SCANCODE_KP_4, Special::left, true},
    {SDL_SCANCODE_KP_6, Special::right, true},      {SDL_SCANCODE_KP_7, Special::home, true},
    {SDL_SCANCODE_KP_1, Special::end, true},        {SDL_SCANCODE_KP_9, Special::page_up, true},
    {SDL_SCANCODE_KP_3, Special::page_down, true},  {SDL_SCANCODE_KP_0, Special::insert, true},
}};

const PhysicalKey* physical_key(SDL_Scancode key) {
  for (const PhysicalKey& row : physical_keys)
    if (row.key == key) return &row;
  return nullptr;
}

std::optional<Special> special_of(SDL_Scancode key, bool num_lock) {
  if (key == SDL_SCANCODE_KP_PERIOD && !num_lock) return Special::del;
  for (const SpecialKey& row : special_keys)
    if (row.key == key && !(row.keypad_digit && num_lock)) return row.special;
  return std::nullopt;
}

// The BIOS's Ctrl form of a character key: the control code with the key's scan code, Ctrl-2 as NUL.
std::optional<pc::Keystroke> ctrl_keystroke(char character, std::uint8_t scan_code) {
  if (character >= 'a' && character <= 'z')
    return pc::Keystroke{static_cast<std::uint8_t>(character - 'a' + 1), scan_code};
  switch (character) {
    case '[':
    case '\\':
    case ']':
      return pc::Keystroke{static_cast<std::uint8_t>(character - 0x40), scan_code};
    case '6':  // Ctrl-^
      return pc::Keystroke{0x1E, scan_code};
    case '-':  // Ctrl-_
      return pc::Keystroke{0x1F, scan_code};
    case '2':  // Ctrl-@
      return pc::Keystroke{0x00, 0x03};
    case ' ':
      return pc::Keystroke{' ', scan_code};
    default:
      return std::nullopt;
  }
}

}  // namespace

std::uint8_t pc_scan_code(SDL_Scancode key) {
  const PhysicalKey* row = physical_key(key);
  return row ? row->scan_code : 0;
}

KeyOutcome KeyTranslator::key_down(SDL_Scancode key, SDL_Keycode layout_key, std::uint16_t modifiers) {
  // AltGr (SDL's MODE) types a layout's third characters: those come as text, not as Alt combinations.
  const bool alt_gr = (modifiers & KMOD_MODE) != 0;
  const bool alt = (modifiers & KMOD_ALT) != 0 && !alt_gr;
  const bool ctrl = (modifiers & KMOD_CTRL) != 0 && !alt_gr;
  const bool shift = (modifiers & KMOD_SHIFT) != 0;
  const Modifier modifier = alt     ? Modifier::alt
                            : ctrl  ? Modifier::ctrl
                            : shift ? Modifier::shift
                                    : Modifier::none;

  KeyOutcome press;
  last_scan_code_ = pc_scan_code(key);
  // With Ctrl or Alt held the press is the whole key; a layout's text for it would be a second one.
  text_taken_ = ctrl || alt;

  if ((key == SDL_SCANCODE_F11 && modifier == Modifier::none) ||
      ((key == SDL_SCANCODE_RETURN || key == SDL_SCANCODE_KP_ENTER) && modifier == Modifier::alt)) {
    press.command = WindowCommand::toggle_full_screen;
    text_taken_ = true;
    return press;
  }
  if (key == SDL_SCANCODE_PAUSE && ctrl) {
    press.keystrokes.push_back(*keystroke_by_name("Ctrl-Break"));
    return press;
  }
  if (const auto special = special_of(key, (modifiers & KMOD_NUM) != 0)) {
    text_taken_ = true;
    if (const auto keystroke = special_keystroke(*special, modifier)) press.keystrokes.push_back(*keystroke);
    return press;
  }
  const PhysicalKey* physical = physical_key(key);
  if (physical == nullptr || physical->us_character == 0 || modifier == Modifier::none ||
      modifier == Modifier::shift)
    return press;
  // Ctrl and Alt forms name the key by the layout's Latin letter where it has one (Ctrl-Z is the key
  // that types z), else by the key's place on the US layout.
  char character = physical->us_character;
  if (layout_key >= 'a' && layout_key <= 'z') character = static_cast<char>(layout_key);
  const auto keystroke = alt ? alt_keystroke(character) : ctrl_keystroke(character, physical->scan_code);
  if (keystroke) press.keystrokes.push_back(*keystroke);
  return press;
}

std::vector<pc::Keystroke> KeyTranslator::text_input(std::string_view utf8) {
  std::vector<pc::Keystroke> keystrokes;
  if (text_taken_) return keystrokes;
  std::uint8_t scan_code = last_scan_code_;
  while (!utf8.empty()) {
    const auto decoded = pc::decode_utf8(utf8);
    if (!decoded) {
      utf8.remove_prefix(1);  // a broken sequence is dropped, the rest still typed
      continue;
    }
    utf8.remove_prefix(decoded->length);
    const auto byte = pc::cp866_from_unicode(decoded->character);
    if (!byte) continue;  // code page 866 has no such character: a PC could not type it
    pc::Keystroke keystroke = character_keystroke(*byte);
    // The physical key of the press, for its first character; what an input method adds has none.
    if (scan_code != 0) keystroke.scan_code = scan_code;
    scan_code = 0;
    keystrokes.push_back(keystroke);
  }
  last_scan_code_ = 0;
  return keystrokes;
}

}  // namespace host
