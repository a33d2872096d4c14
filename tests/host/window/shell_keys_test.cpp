// SDL's key events, as a window receives them (a press, then the text it typed), against the bytes
// xterm sends with TERM=xterm-256color, as its control sequences document lists them: CSI and SS3 for
// the cursor and function keys with the modifier parameter 1 + Shift + 2 Alt + 4 Ctrl, control codes
// for Ctrl, ESC before Alt's keys (metaSendsEscape), DEL for Backspace.
#include "host/window/shell_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace host {
namespace {

// Plays each table row's events into a translator and compares all the bytes it gives, and the
// window command, with the row's expectation. A Press goes to key_down and a Text to text_input,
// in the row's order, and the bytes of both are joined into one string. The order matters, since a
// press can decide what its text becomes: after an Alt press the text "x" must come out as ESC x.
// A key that types is therefore written as a Press followed by its Text, while a key such as an
// arrow is a Press alone.
struct Press {
  // The key's place on the keyboard, apart from what the layout makes of it. The two differ in
  // ctrl_cyrillic_es: the C key with layout key 0x441 must still give 0x03.
  SDL_Scancode key;
  SDL_Keycode layout_key;
  // SDL's KMOD bits, joined with |. Ctrl, Shift and Alt with Up give the parameter 1 + 1 + 2 + 4 =
  // 8, hence CSI 1;8 A.
  std::uint16_t modifiers;
};
struct Text {
  // Passed on as it is, so letters beyond ASCII must reach the translator as UTF-8: "ф" is
  // expected back as D1 84.
  const char* utf8;
};
using Event = std::variant<Press, Text>;

struct Case {
  // Becomes part of the test's name, so it must be unique in the table and hold only letters,
  // digits and underscores, as GoogleTest requires.
  const char* name;
  std::vector<Event> events;
  // What all the events together must send. For a NUL the rows use std::string(1, '\0'), because a
  // plain literal "\0" would convert to an empty string and the case would expect nothing.
  std::string bytes;
  // Given to every press of the case. It turns a plain Down from CSI B into SS3 B, but Ctrl-Left
  // must stay CSI 1;5 D, which ctrl_left_application checks.
  bool application_cursor = false;
  // The default makes each ordinary row also check that its key triggers no window command.
  WindowCommand command = WindowCommand::none;
};

const std::vector<Case>& cases() {
  // Built at the first call and kept for the rest of the run, so the reference returned stays
  // valid.
  static const std::vector<Case> table = {
      {"letter", {Press{SDL_SCANCODE_A, 'a', KMOD_NONE}, Text{"a"}}, "a"},
      {"capital", {Press{SDL_SCANCODE_A, 'a', KMOD_LSHIFT}, Text{"A"}}, "A"},
      {"shifted_digit", {Press{SDL_SCANCODE_4, '4', KMOD_LSHIFT}, Text{"$"}}, "$"},
      {"cyrillic_as_utf8", {Press{SDL_SCANCODE_A, 0x444, KMOD_NONE}, Text{"ф"}}, "\xD1\x84"},
      {"beyond_cp866", {Press{SDL_SCANCODE_E, 0x20AC, KMOD_MODE}, Text{"€"}}, "\xE2\x82\xAC"},
      {"enter", {Press{SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_NONE}}, "\r"},
      {"keypad_enter", {Press{SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_NONE}}, "\r"},
      {"backspace", {Press{SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, KMOD_NONE}}, "\x7F"},
      {"ctrl_backspace", {Press{SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, KMOD_LCTRL}}, "\b"},
      {"alt_backspace", {Press{SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, KMOD_LALT}}, "\x1B\x7F"},
      {"tab", {Press{SDL_SCANCODE_TAB, SDLK_TAB, KMOD_NONE}}, "\t"},
      {"shift_tab", {Press{SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LSHIFT}}, "\x1B[Z"},
      {"escape", {Press{SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, KMOD_NONE}}, "\x1B"},
      {"up", {Press{SDL_SCANCODE_UP, SDLK_UP, KMOD_NONE}}, "\x1B[A"},
      {"down_application", {Press{SDL_SCANCODE_DOWN, SDLK_DOWN, KMOD_NONE}}, "\x1BOB", true},
      {"right", {Press{SDL_SCANCODE_RIGHT, SDLK_RIGHT, KMOD_NONE}}, "\x1B[C"},
      {"shift_left", {Press{SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_LSHIFT}}, "\x1B[1;2D"},
      {"ctrl_left_application", {Press{SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_LCTRL}}, "\x1B[1;5D", true},
      {"alt_up", {Press{SDL_SCANCODE_UP, SDLK_UP, KMOD_LALT}}, "\x1B[1;3A"},
      {"ctrl_shift_alt_up",
       {Press{SDL_SCANCODE_UP, SDLK_UP, KMOD_LCTRL | KMOD_LSHIFT | KMOD_LALT}},
       "\x1B[1;8A"},
      {"home", {Press{SDL_SCANCODE_HOME, SDLK_HOME, KMOD_NONE}}, "\x1B[H"},
      {"end_application", {Press{SDL_SCANCODE_END, SDLK_END, KMOD_NONE}}, "\x1BOF", true},
      {"page_up", {Press{SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, KMOD_NONE}}, "\x1B[5~"},
      {"page_down", {Press{SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, KMOD_NONE}}, "\x1B[6~"},
      {"insert", {Press{SDL_SCANCODE_INSERT, SDLK_INSERT, KMOD_NONE}}, "\x1B[2~"},
      {"delete", {Press{SDL_SCANCODE_DELETE, SDLK_DELETE, KMOD_NONE}}, "\x1B[3~"},
      {"ctrl_delete", {Press{SDL_SCANCODE_DELETE, SDLK_DELETE, KMOD_LCTRL}}, "\x1B[3;5~"},
      {"f1", {Press{SDL_SCANCODE_F1, SDLK_F1, KMOD_NONE}}, "\x1BOP"},
      {"f4", {Press{SDL_SCANCODE_F4, SDLK_F4, KMOD_NONE}}, "\x1BOS"},
      {"shift_f1", {Press{SDL_SCANCODE_F1, SDLK_F1, KMOD_LSHIFT}}, "\x1B[1;2P"},
      {"f5", {Press{SDL_SCANCODE_F5, SDLK_F5, KMOD_NONE}}, "\x1B[15~"},
      {"f6", {Press{SDL_SCANCODE_F6, SDLK_F6, KMOD_NONE}}, "\x1B[17~"},
      {"f10", {Press{SDL_SCANCODE_F10, SDLK_F10, KMOD_NONE}}, "\x1B[21~"},
      {"ctrl_f5", {Press{SDL_SCANCODE_F5, SDLK_F5, KMOD_LCTRL}}, "\x1B[15;5~"},
      {"f12", {Press{SDL_SCANCODE_F12, SDLK_F12, KMOD_NONE}}, "\x1B[24~"},
      {"shift_f11", {Press{SDL_SCANCODE_F11, SDLK_F11, KMOD_LSHIFT}}, "\x1B[23;2~"},
      {"keypad_up_without_numlock", {Press{SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NONE}}, "\x1B[A"},
      {"keypad_digit_with_numlock", {Press{SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM}, Text{"8"}}, "8"},
      // Ctrl's text (a control character) never comes as text input: the press gives the code.
      {"ctrl_c", {Press{SDL_SCANCODE_C, 'c', KMOD_LCTRL}}, "\x03"},
      {"ctrl_shift_d", {Press{SDL_SCANCODE_D, 'd', KMOD_LCTRL | KMOD_LSHIFT}, Text{"D"}}, "\x04"},
      {"ctrl_z", {Press{SDL_SCANCODE_Z, 'z', KMOD_RCTRL}}, "\x1A"},
      {"ctrl_bracket_is_escape", {Press{SDL_SCANCODE_LEFTBRACKET, '[', KMOD_LCTRL}}, "\x1B"},
      {"ctrl_backslash", {Press{SDL_SCANCODE_BACKSLASH, '\\', KMOD_LCTRL}}, "\x1C"},
      {"ctrl_space_is_nul", {Press{SDL_SCANCODE_SPACE, ' ', KMOD_LCTRL}}, std::string(1, '\0')},
      {"ctrl_2_is_nul", {Press{SDL_SCANCODE_2, '2', KMOD_LCTRL}}, std::string(1, '\0')},
      {"ctrl_6", {Press{SDL_SCANCODE_6, '6', KMOD_LCTRL}}, "\x1E"},
      {"ctrl_slash", {Press{SDL_SCANCODE_SLASH, '/', KMOD_LCTRL}}, "\x1F"},
      // On a Cyrillic layout Ctrl names the key as the US layout does: the C key's Ctrl-C.
      {"ctrl_cyrillic_es", {Press{SDL_SCANCODE_C, 0x441, KMOD_LCTRL}, Text{"с"}}, "\x03"},
      {"alt_letter", {Press{SDL_SCANCODE_X, 'x', KMOD_LALT}, Text{"x"}}, "\x1Bx"},
      {"alt_shifted", {Press{SDL_SCANCODE_1, '1', KMOD_LALT | KMOD_LSHIFT}, Text{"!"}}, "\x1B!"},
      {"ctrl_alt_letter", {Press{SDL_SCANCODE_A, 'a', KMOD_LCTRL | KMOD_LALT}}, "\x1B\x01"},
      // AltGr types a layout's third characters, as text.
      {"alt_gr", {Press{SDL_SCANCODE_Q, 'q', KMOD_MODE | KMOD_RALT}, Text{"@"}}, "@"},
      {"text_after_alt_is_prefixed_once",
       {Press{SDL_SCANCODE_X, 'x', KMOD_LALT}, Text{"x"}, Press{SDL_SCANCODE_Y, 'y', KMOD_NONE}, Text{"y"}},
       "\x1Bxy"},
      // The window's own keys do not reach the shell.
      {"f11_full_screen",
       {Press{SDL_SCANCODE_F11, SDLK_F11, KMOD_NONE}},
       "",
       false,
       WindowCommand::toggle_full_screen},
      {"alt_enter_full_screen",
       {Press{SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT}},
       "",
       false,
       WindowCommand::toggle_full_screen},
  };
  return table;
}

class ShellKeysTest : public testing::TestWithParam<Case> {};

TEST_P(ShellKeysTest, SendsWhatXtermSends) {
  const Case& c = GetParam();
  // One translator serves all of a case's events, so what a press leaves behind reaches the next
  // event, and a new one for each case keeps cases apart. In text_after_alt_is_prefixed_once the
  // Alt of the first press must mark "x" but not "y": ESC x y.
  ShellKeyTranslator translator;
  std::string bytes;
  WindowCommand command = WindowCommand::none;
  for (const Event& event : c.events) {
    if (const auto* press = std::get_if<Press>(&event)) {
      const ShellKeyOutcome outcome =
          translator.key_down(press->key, press->layout_key, press->modifiers, c.application_cursor);
      // Bytes are gathered from presses and texts alike, so a key sent twice shows up. In
      // ctrl_shift_d the press gives 0x04 and the text "D" that follows must add nothing.
      bytes += outcome.bytes;
      // Only a real command is stored, so a later press that gives none does not wipe out an
      // earlier one.
      if (outcome.command != WindowCommand::none) command = outcome.command;
    } else {
      bytes += translator.text_input(std::get<Text>(event).utf8);
    }
  }
  // PrintToString writes control bytes as escapes, which keeps a failure message readable and
  // stops an ESC from acting on the terminal that shows it.
  EXPECT_EQ(bytes, c.bytes) << testing::PrintToString(bytes);
  // For the full-screen keys both checks matter: the command must be given and the bytes must stay
  // empty, so that the shell never sees the key.
  EXPECT_EQ(command, c.command);
}

INSTANTIATE_TEST_SUITE_P(Keys, ShellKeysTest, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<Case>& param_info) {
                           // Names each test after its row instead of its index, so a failure
                           // points to the row and adding rows does not rename the others.
                           return std::string(param_info.param.name);
                         });

}  // namespace
}  // namespace host
