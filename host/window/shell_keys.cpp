#include "host/window/shell_keys.h"

#include <array>
#include <optional>

namespace host {

namespace {

constexpr char escape = '\x1B';

// How xterm spells a key without text: a cursor key ends CSI (or SS3 in DECCKM's application mode) with
// its letter, the first four F-keys end SS3 with theirs, the others are CSI number ~. With modifiers
// every one is a CSI with the modifier as second parameter: CSI 1 ; m A, CSI 1 ; m P, CSI 15 ; m ~.
enum class Form : std::uint8_t { cursor, function, tilde };

struct SequenceKey {
  SDL_Scancode key;
  Form form;
  char final;                 // the letter of cursor and function keys
  int number;                 // the parameter of tilde keys
  bool keypad_digit = false;  // a keypad key that types its digit while NumLock is on
};

constexpr std::array<SequenceKey, 34> sequence_keys{{
    {SDL_SCANCODE_UP, Form::cursor, 'A', 0},         {SDL_SCANCODE_DOWN, Form::cursor, 'B', 0},
    {SDL_SCANCODE_RIGHT, Form::cursor, 'C', 0},      {SDL_SCANCODE_LEFT, Form::cursor, 'D', 0},
    {SDL_SCANCODE_HOME, Form::cursor, 'H', 0},       {SDL_SCANCODE_END, Form::cursor, 'F', 0},
    {SDL_SCANCODE_INSERT, Form::tilde, 0, 2},        {SDL_SCANCODE_DELETE, Form::tilde, 0, 3},
    {SDL_SCANCODE_PAGEUP, Form::tilde, 0, 5},        {SDL_SCANCODE_PAGEDOWN, Form::tilde, 0, 6},
    {SDL_SCANCODE_F1, Form::function, 'P', 0},       {SDL_SCANCODE_F2, Form::function, 'Q', 0},
    {SDL_SCANCODE_F3, Form::function, 'R', 0},       {SDL_SCANCODE_F4, Form::function, 'S', 0},
    {SDL_SCANCODE_F5, Form::tilde, 0, 15},           {SDL_SCANCODE_F6, Form::tilde, 0, 17},
    {SDL_SCANCODE_F7, Form::tilde, 0, 18},           {SDL_SCANCODE_F8, Form::tilde, 0, 19},
    {SDL_SCANCODE_F9, Form::tilde, 0, 20},           {SDL_SCANCODE_F10, Form::tilde, 0, 21},
    {SDL_SCANCODE_F11, Form::tilde, 0, 23},          {SDL_SCANCODE_F12, Form::tilde, 0, 24},
    {SDL_SCANCODE_KP_8, Form::cursor, 'A', 0, true}, {SDL_SCANCODE_KP_2, Form::cursor, 'B', 0, true},
    {SDL_SCANCODE_KP_6, Form::cursor, 'C', 0, true}, {SDL_SCANCODE_KP_4, Form::cursor, 'D', 0, true},
    {SDL_SCANCODE_KP_7, Form::cursor, 'H', 0, true}, {SDL_SCANCODE_KP_1, Form::cursor, 'F', 0, true},
    {SDL_SCANCODE_KP_0, Form::tilde, 0, 2, true},    {SDL_SCANCODE_KP_PERIOD, Form::tilde, 0, 3, true},
    {SDL_SCANCODE_KP_9, Form::tilde, 0, 5, true},    {SDL_SCANCODE_KP_3, Form::tilde, 0, 6, true},
    {SDL_SCANCODE_KP_5, Form::cursor, 'E', 0, true}, {SDL_SCANCODE_APPLICATION, Form::tilde, 0, 29},
}};

// Keys of one byte: what they send alone, and with Ctrl where that differs (xterm's Ctrl-Backspace is BS).
struct ByteKey {
  SDL_Scancode key;
  char alone;
  char with_ctrl;
};

constexpr std::array<ByteKey, 5> byte_keys{{
    {SDL_SCANCODE_RETURN, '\r', '\r'},
    {SDL_SCANCODE_KP_ENTER, '\r', '\r'},
    {SDL_SCANCODE_BACKSPACE, '\x7F', '\b'},
    {SDL_SCANCODE_TAB, '\t', '\t'},
    {SDL_SCANCODE_ESCAPE, escape, escape},
}};

std::string sequence(const SequenceKey& row, int modifier, bool application_cursor) {
  const std::string csi{escape, '['};
  if (modifier == 1) {
    switch (row.form) {
      case Form::cursor:
        return (application_cursor ? std::string{escape, 'O'} : csi) + row.final;
      case Form::function:
        return std::string{escape, 'O', row.final};
      case Form::tilde:
        return csi + std::to_string(row.number) + '~';
    }
  }
  const std::string parameter = ';' + std::to_string(modifier);
  if (row.form == Form::tilde) return csi + std::to_string(row.number) + parameter + '~';
  return csi + '1' + parameter + row.final;
}

// The ASCII character that names a key for its Ctrl form: the layout's own where it is ASCII, else the
// key's on the US layout (Ctrl on a Cyrillic layout's C key is Ctrl-C, as in the BIOS's table).
std::optional<char> latin_character(SDL_Scancode key, SDL_Keycode layout_key) {
  if (layout_key >= ' ' && layout_key < 0x7F) return static_cast<char>(layout_key);
  if (key >= SDL_SCANCODE_A && key <= SDL_SCANCODE_Z) return static_cast<char>('a' + (key - SDL_SCANCODE_A));
  if (key >= SDL_SCANCODE_1 && key <= SDL_SCANCODE_9) return static_cast<char>('1' + (key - SDL_SCANCODE_1));
  if (key == SDL_SCANCODE_0) return '0';
  return std::nullopt;
}

// The control code xterm sends for Ctrl and a character: the letters and @ [ \ ] ^ _ as C0 codes, with
// the digit row's old VT220 forms (Ctrl-2 NUL ... Ctrl-8 DEL); other characters as they are.
char control_code(char character) {
  if (character >= 'a' && character <= 'z') return static_cast<char>(character - 'a' + 1);
  if (character >= '@' && character <= '_') return static_cast<char>(character - '@');
  switch (character) {
    case ' ':
    case '2':
      return '\0';
    case '3':
      return escape;
    case '4':
      return '\x1C';
    case '5':
      return '\x1D';
    case '6':
      return '\x1E';
    case '7':
    case '-':
    case '/':
      return '\x1F';
    case '8':
    case '?':
      return '\x7F';
    default:
      return character;
  }
}

struct Held {
  bool shift;
  bool alt;
  bool ctrl;
};

Held held(std::uint16_t modifiers) {
  // AltGr (SDL's MODE) types a layout's third characters: they come as text, not as combinations.
  const bool alt_gr = (modifiers & KMOD_MODE) != 0;
  return {(modifiers & KMOD_SHIFT) != 0, (modifiers & KMOD_ALT) != 0 && !alt_gr,
          (modifiers & KMOD_CTRL) != 0 && !alt_gr};
}

}  // namespace

std::string terminal_key_bytes(SDL_Scancode key, SDL_Keycode layout_key, std::uint16_t modifiers,
                               bool application_cursor) {
  const Held mods = held(modifiers);
  const bool num_lock = (modifiers & KMOD_NUM) != 0;
  for (const SequenceKey& row : sequence_keys)
    if (row.key == key && !(row.keypad_digit && num_lock))
      return sequence(row, 1 + (mods.shift ? 1 : 0) + (mods.alt ? 2 : 0) + (mods.ctrl ? 4 : 0),
                      application_cursor);
  const std::string alt_prefix = mods.alt ? std::string{escape} : std::string{};
  if (key == SDL_SCANCODE_TAB && mods.shift) return alt_prefix + std::string{escape, '[', 'Z'};  // CBT
  for (const ByteKey& row : byte_keys)
    if (row.key == key) return alt_prefix + (mods.ctrl ? row.with_ctrl : row.alone);
  if (!mods.ctrl) return {};  // text, and Alt's text, come from text input
  const auto character = latin_character(key, layout_key);
  if (!character) return {};
  return alt_prefix + control_code(*character);
}

ShellKeyOutcome ShellKeyTranslator::key_down(SDL_Scancode key, SDL_Keycode layout_key,
                                             std::uint16_t modifiers, bool application_cursor) {
  const Held mods = held(modifiers);
  ShellKeyOutcome press;
  if ((key == SDL_SCANCODE_F11 && !mods.shift && !mods.alt && !mods.ctrl) ||
      ((key == SDL_SCANCODE_RETURN || key == SDL_SCANCODE_KP_ENTER) && mods.alt && !mods.ctrl)) {
    press.command = WindowCommand::toggle_full_screen;
    text_taken_ = true;
    return press;
  }
  press.bytes = terminal_key_bytes(key, layout_key, modifiers, application_cursor);
  // A key that sent bytes has said everything; otherwise its text follows (with Alt, after an ESC).
  text_taken_ = !press.bytes.empty() || mods.ctrl;
  alt_prefix_ = mods.alt;
  return press;
}

std::string ShellKeyTranslator::text_input(std::string_view utf8) {
  if (text_taken_) return {};
  std::string bytes;
  if (alt_prefix_) bytes += escape;
  bytes += utf8;
  return bytes;
}

}  // namespace host
