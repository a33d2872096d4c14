// SDL's key events, as a window receives them (a press, then the text it typed), against the BIOS's
// interrupt 16h keystrokes: (scan code, character) as the PC's technical reference lists them.
#include "host/window/window_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace host {
namespace {

struct Press {
  SDL_Scancode key;
  SDL_Keycode layout_key;
  std::uint16_t modifiers;
};
struct Text {
  const char* utf8;
};
using Event = std::variant<Press, Text>;

// The BIOS's word: scan code high, character low.
constexpr pc::Keystroke word(std::uint16_t value) {
  return {static_cast<std::uint8_t>(value & 0xFF), static_cast<std::uint8_t>(value >> 8)};
}

struct Case {
  const char* name;
  std::vector<Event> events;
  std::vector<pc::Keystroke> keystrokes;
  WindowCommand command = WindowCommand::none;
};

const std::vector<Case>& cases() {
  static const std::vector<Case> table = {
      {"letter", {Press{SDL_SCANCODE_A, 'a', KMOD_NONE}, Text{"a"}}, {word(0x1E61)}},
      {"capital", {Press{SDL_SCANCODE_A, 'a', KMOD_LSHIFT}, Text{"A"}}, {word(0x1E41)}},
      {"digit_row", {Press{SDL_SCANCODE_1, '1', KMOD_LSHIFT}, Text{"!"}}, {word(0x0221)}},
      {"space", {Press{SDL_SCANCODE_SPACE, ' ', KMOD_NONE}, Text{" "}}, {word(0x3920)}},
      {"repeat",
       {Press{SDL_SCANCODE_B, 'b', KMOD_NONE}, Text{"b"}, Press{SDL_SCANCODE_B, 'b', KMOD_NONE}, Text{"b"}},
       {word(0x3062), word(0x3062)}},
      // A Russian layout: the physical key's scan code with the code page 866 letter.
      {"cyrillic", {Press{SDL_SCANCODE_A, 'a', KMOD_NONE}, Text{"ф"}}, {word(0x1EE4)}},
      {"cyrillic_capital", {Press{SDL_SCANCODE_Q, 'q', KMOD_RSHIFT}, Text{"Й"}}, {word(0x1089)}},
      {"cyrillic_yo", {Press{SDL_SCANCODE_GRAVE, '`', KMOD_NONE}, Text{"ё"}}, {word(0x29F1)}},
      // Text without a key of its own (an input method, a typing tool): the letter's key on the Russian
      // layout.
      {"text_alone", {Text{"ж"}}, {word(0x27A6)}},
      {"text_of_two", {Press{SDL_SCANCODE_E, 'e', KMOD_NONE}, Text{"ex"}}, {word(0x1265), word(0x2D78)}},
      {"not_in_code_page", {Press{SDL_SCANCODE_E, 'e', KMOD_RALT | KMOD_MODE}, Text{"€"}}, {}},
      {"box_drawing_typed", {Text{"╬"}}, {word(0x00CE)}},
      // A German layout: z on the key where the US one has y; the scan code is the key's.
      {"layout_letter", {Press{SDL_SCANCODE_Y, 'z', KMOD_NONE}, Text{"z"}}, {word(0x157A)}},
      {"f1", {Press{SDL_SCANCODE_F1, SDLK_F1, KMOD_NONE}}, {word(0x3B00)}},
      {"shift_f1", {Press{SDL_SCANCODE_F1, SDLK_F1, KMOD_LSHIFT}}, {word(0x5400)}},
      {"ctrl_f1", {Press{SDL_SCANCODE_F1, SDLK_F1, KMOD_LCTRL}}, {word(0x5E00)}},
      {"alt_f1", {Press{SDL_SCANCODE_F1, SDLK_F1, KMOD_LALT}}, {word(0x6800)}},
      {"f10", {Press{SDL_SCANCODE_F10, SDLK_F10, KMOD_NONE}}, {word(0x4400)}},
      {"f12", {Press{SDL_SCANCODE_F12, SDLK_F12, KMOD_NONE}}, {word(0x8600)}},
      {"shift_f11", {Press{SDL_SCANCODE_F11, SDLK_F11, KMOD_LSHIFT}}, {word(0x8700)}},
      {"up", {Press{SDL_SCANCODE_UP, SDLK_UP, KMOD_NONE}}, {word(0x4800)}},
      {"ctrl_left", {Press{SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_RCTRL}}, {word(0x7300)}},
      {"ctrl_right", {Press{SDL_SCANCODE_RIGHT, SDLK_RIGHT, KMOD_LCTRL}}, {word(0x7400)}},
      {"page_down", {Press{SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, KMOD_NONE}}, {word(0x5100)}},
      {"home", {Press{SDL_SCANCODE_HOME, SDLK_HOME, KMOD_NONE}}, {word(0x4700)}},
      {"del", {Press{SDL_SCANCODE_DELETE, SDLK_DELETE, KMOD_NONE}}, {word(0x5300)}},
      {"esc", {Press{SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, KMOD_NONE}}, {word(0x011B)}},
      {"enter", {Press{SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_NONE}}, {word(0x1C0D)}},
      {"keypad_enter", {Press{SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_NUM}}, {word(0x1C0D)}},
      {"ctrl_enter", {Press{SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LCTRL}}, {word(0x1C0A)}},
      {"backspace", {Press{SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, KMOD_NONE}}, {word(0x0E08)}},
      {"tab", {Press{SDL_SCANCODE_TAB, SDLK_TAB, KMOD_NONE}}, {word(0x0F09)}},
      {"shift_tab", {Press{SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LSHIFT}}, {word(0x0F00)}},
      // The keypad: digits with NumLock, the cursor keys without.
      {"keypad_digit", {Press{SDL_SCANCODE_KP_1, SDLK_KP_1, KMOD_NUM}, Text{"1"}}, {word(0x4F31)}},
      {"keypad_end", {Press{SDL_SCANCODE_KP_1, SDLK_KP_1, KMOD_NONE}}, {word(0x4F00)}},
      {"keypad_del", {Press{SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, KMOD_NONE}}, {word(0x5300)}},
      {"keypad_plus", {Press{SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS, KMOD_NUM}, Text{"+"}}, {word(0x4E2B)}},
      // Ctrl forms; whatever text a layout adds to them is not a second key.
      {"ctrl_c", {Press{SDL_SCANCODE_C, 'c', KMOD_LCTRL}}, {word(0x2E03)}},
      {"ctrl_q", {Press{SDL_SCANCODE_Q, 'q', KMOD_RCTRL}, Text{"q"}}, {word(0x1011)}},
      {"ctrl_z_on_a_german_layout", {Press{SDL_SCANCODE_Y, 'z', KMOD_LCTRL}}, {word(0x151A)}},
      {"ctrl_on_a_russian_layout", {Press{SDL_SCANCODE_S, 's', KMOD_LCTRL}, Text{"ы"}}, {word(0x1F13)}},
      {"ctrl_bracket", {Press{SDL_SCANCODE_LEFTBRACKET, '[', KMOD_LCTRL}}, {word(0x1A1B)}},
      {"ctrl_backslash", {Press{SDL_SCANCODE_BACKSLASH, '\\', KMOD_LCTRL}}, {word(0x2B1C)}},
      {"ctrl_6", {Press{SDL_SCANCODE_6, '6', KMOD_LCTRL | KMOD_LSHIFT}}, {word(0x071E)}},
      {"ctrl_minus", {Press{SDL_SCANCODE_MINUS, '-', KMOD_LCTRL}}, {word(0x0C1F)}},
      {"ctrl_2", {Press{SDL_SCANCODE_2, '2', KMOD_LCTRL}}, {word(0x0300)}},
      {"ctrl_break", {Press{SDL_SCANCODE_PAUSE, SDLK_PAUSE, KMOD_LCTRL}}, {word(0x0000)}},
      {"ctrl_semicolon_none", {Press{SDL_SCANCODE_SEMICOLON, ';', KMOD_LCTRL}, Text{";"}}, {}},
      // Alt forms: (0, scan code).
      {"alt_x", {Press{SDL_SCANCODE_X, 'x', KMOD_LALT}, Text{"x"}}, {word(0x2D00)}},
      {"alt_f", {Press{SDL_SCANCODE_F, 'f', KMOD_RALT}}, {word(0x2100)}},
      {"alt_1", {Press{SDL_SCANCODE_1, '1', KMOD_LALT}}, {word(0x7800)}},
      {"alt_0", {Press{SDL_SCANCODE_0, '0', KMOD_LALT}}, {word(0x8100)}},
      {"alt_equals", {Press{SDL_SCANCODE_EQUALS, '=', KMOD_LALT}}, {word(0x8300)}},
      {"alt_up", {Press{SDL_SCANCODE_UP, SDLK_UP, KMOD_LALT}}, {word(0x9800)}},
      {"alt_esc", {Press{SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, KMOD_LALT}}, {word(0x0100)}},
      {"alt_tab_none", {Press{SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LALT}}, {}},
      // AltGr types a layout's third character: text, not an Alt form.
      {"alt_gr", {Press{SDL_SCANCODE_Q, 'q', KMOD_RALT | KMOD_MODE}, Text{"@"}}, {word(0x1040)}},
      // The window's own keys.
      {"f11", {Press{SDL_SCANCODE_F11, SDLK_F11, KMOD_NONE}}, {}, WindowCommand::toggle_full_screen},
      {"alt_enter",
       {Press{SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT}},
       {},
       WindowCommand::toggle_full_screen},
      {"alt_keypad_enter",
       {Press{SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_RALT}},
       {},
       WindowCommand::toggle_full_screen},
      // A modifier alone types nothing; the text of the key after it is that key's.
      {"shift_alone",
       {Press{SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT}, Press{SDL_SCANCODE_K, 'k', KMOD_LSHIFT},
        Text{"K"}},
       {word(0x254B)}},
      {"broken_utf8",
       {Text{"\xFF"
             "a"}},
       {word(0x1E61)}},
  };
  return table;
}

class WindowKeys : public testing::TestWithParam<Case> {};

TEST_P(WindowKeys, GiveTheBiosKeystrokes) {
  const Case& c = GetParam();
  KeyTranslator translator;
  std::vector<pc::Keystroke> keystrokes;
  WindowCommand command = WindowCommand::none;
  for (const Event& event : c.events) {
    if (const auto* press = std::get_if<Press>(&event)) {
      const KeyOutcome result = translator.key_down(press->key, press->layout_key, press->modifiers);
      keystrokes.insert(keystrokes.end(), result.keystrokes.begin(), result.keystrokes.end());
      if (result.command != WindowCommand::none) command = result.command;
    } else {
      const auto typed = translator.text_input(std::get<Text>(event).utf8);
      keystrokes.insert(keystrokes.end(), typed.begin(), typed.end());
    }
  }
  ASSERT_EQ(keystrokes.size(), c.keystrokes.size());
  for (std::size_t i = 0; i < keystrokes.size(); ++i) {
    EXPECT_EQ(keystrokes[i].scan_code, c.keystrokes[i].scan_code) << "keystroke " << i;
    EXPECT_EQ(keystrokes[i].character, c.keystrokes[i].character) << "keystroke " << i;
  }
  EXPECT_EQ(command, c.command);
}

INSTANTIATE_TEST_SUITE_P(Events, WindowKeys, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<Case>& param_info) {
                           return std::string(param_info.param.name);
                         });

// The scan codes of the physical keys, against the PC keyboard's set 1 make codes.
TEST(PcScanCode, OfThePhysicalKey) {
  EXPECT_EQ(pc_scan_code(SDL_SCANCODE_ESCAPE), 0x01);
  EXPECT_EQ(pc_scan_code(SDL_SCANCODE_Q), 0x10);
  EXPECT_EQ(pc_scan_code(SDL_SCANCODE_M), 0x32);
  EXPECT_EQ(pc_scan_code(SDL_SCANCODE_SLASH), 0x35);
  EXPECT_EQ(pc_scan_code(SDL_SCANCODE_F12), 0x58);
  EXPECT_EQ(pc_scan_code(SDL_SCANCODE_KP_0), 0x52);
  EXPECT_EQ(pc_scan_code(SDL_SCANCODE_APPLICATION), 0x00);
}

}  // namespace
}  // namespace host
