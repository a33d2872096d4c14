// The key sequences that terminals send, as data. xterm and its followers (VTE, kitty, tmux, PuTTY)
// send CSI and SS3 sequences with an xterm modifier parameter; rxvt marks Shift, Ctrl and Ctrl-Shift
// by the final byte; the Linux console has its own F1-F5; kitty's keyboard protocol numbers keys by
// Unicode code point or by its private-use function key codes.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "host/common/bios_keys.h"

namespace host::keys {

// Modifier bits of the xterm modifier parameter less one (xterm's PC-style function keys); kitty uses
// the same low bits and adds super, hyper, meta and the lock keys.
inline constexpr unsigned shift_bit = 1;
inline constexpr unsigned alt_bit = 2;
inline constexpr unsigned ctrl_bit = 4;
inline constexpr unsigned xterm_meta_bit = 8;  // kitty: super
inline constexpr unsigned kitty_hyper_bit = 16;
inline constexpr unsigned kitty_meta_bit = 32;
inline constexpr unsigned kitty_lock_bits = 64 | 128;  // Caps Lock, Num Lock: not modifiers of a key

// CSI 1 ; m X and SS3 X: the key by the final byte X.
struct FinalKey {
  char final_byte;
  Special key;
};
inline constexpr std::array<FinalKey, 11> csi_final_keys{{
    {'A', Special::up},
    {'B', Special::down},
    {'C', Special::right},
    {'D', Special::left},
    {'H', Special::home},
    {'F', Special::end},
    {'P', Special::f1},
    {'Q', Special::f2},
    {'R', Special::f3},
    {'S', Special::f4},
    {'Z', Special::tab},  // CBT, back tab: Shift-Tab (the modifier is forced below)
}};

// CSI n ~ (VT220 editing and function keys, with xterm's ; m); rxvt sends the same numbers ended by
// $ (Shift), ^ (Ctrl) or @ (Ctrl-Shift). A modifier here is implied by the number itself.
struct NumberKey {
  int number;
  Special key;
  Modifier implied;
};
inline constexpr std::array<NumberKey, 28> csi_number_keys{{
    {1, Special::home, Modifier::none},  // VT220 Find, which PuTTY, screen and the Linux console send
    {2, Special::insert, Modifier::none},
    {3, Special::del, Modifier::none},
    {4, Special::end, Modifier::none},  // VT220 Select
    {5, Special::page_up, Modifier::none},
    {6, Special::page_down, Modifier::none},
    {7, Special::home, Modifier::none},  // rxvt
    {8, Special::end, Modifier::none},   // rxvt
    {11, Special::f1, Modifier::none},   // rxvt, PuTTY
    {12, Special::f2, Modifier::none},
    {13, Special::f3, Modifier::none},  // also kitty's F3, whose CSI R would read as a cursor report
    {14, Special::f4, Modifier::none},
    {15, Special::f5, Modifier::none},
    {17, Special::f6, Modifier::none},
    {18, Special::f7, Modifier::none},
    {19, Special::f8, Modifier::none},
    {20, Special::f9, Modifier::none},
    {21, Special::f10, Modifier::none},
    {23, Special::f11, Modifier::none},
    {24, Special::f12, Modifier::none},
    // rxvt's Shift-F3..Shift-F10 are the VT220's F13..F20 (its Shift-F1 and Shift-F2 share 23 and 24).
    {25, Special::f3, Modifier::shift},
    {26, Special::f4, Modifier::shift},
    {28, Special::f5, Modifier::shift},
    {29, Special::f6, Modifier::shift},
    {31, Special::f7, Modifier::shift},
    {32, Special::f8, Modifier::shift},
    {33, Special::f9, Modifier::shift},
    {34, Special::f10, Modifier::shift},
}};
// Bracketed paste (xterm mode 2004): CSI 200 ~ text CSI 201 ~.
inline constexpr int paste_start = 200;
inline constexpr std::string_view paste_end = "\x1b[201~";

// rxvt's final bytes that carry the modifier of a CSI n sequence.
struct RxvtFinal {
  char final_byte;
  Modifier modifier;
};
inline constexpr std::array<RxvtFinal, 3> rxvt_finals{{
    {'$', Modifier::shift},
    {'^', Modifier::ctrl},
    {'@', Modifier::ctrl},  // Ctrl-Shift: the BIOS gives Ctrl the upper hand
}};

// rxvt's Shift arrows (CSI a..d) and Ctrl arrows (SS3 a..d).
struct RxvtArrow {
  char final_byte;
  Special key;
};
inline constexpr std::array<RxvtArrow, 4> rxvt_arrows{{
    {'a', Special::up},
    {'b', Special::down},
    {'c', Special::right},
    {'d', Special::left},
}};

// The Linux console's F1-F5: CSI [ A..E.
inline constexpr std::array<FinalKey, 5> linux_console_keys{{
    {'A', Special::f1},
    {'B', Special::f2},
    {'C', Special::f3},
    {'D', Special::f4},
    {'E', Special::f5},
}};

// The numeric keypad in application mode (DECKPAM): SS3 and a final byte; Enter is SS3 M.
struct KeypadKey {
  char final_byte;
  char character;
};
inline constexpr std::array<KeypadKey, 17> ss3_keypad_keys{{
    {'j', '*'},
    {'k', '+'},
    {'l', ','},
    {'m', '-'},
    {'n', '.'},
    {'o', '/'},
    {'p', '0'},
    {'q', '1'},
    {'r', '2'},
    {'s', '3'},
    {'t', '4'},
    {'u', '5'},
    {'v', '6'},
    {'w', '7'},
    {'x', '8'},
    {'y', '9'},
    {'X', '='},
}};
inline constexpr char ss3_keypad_enter = 'M';

// kitty's private-use code points for the keypad (its functional key table): keys that type a
// character, and keys that are a key of the BIOS table.
struct KittyKeypadCharacter {
  std::uint32_t code;
  char character;
};
inline constexpr std::array<KittyKeypadCharacter, 16> kitty_keypad_characters{{
    {57399, '0'},
    {57400, '1'},
    {57401, '2'},
    {57402, '3'},
    {57403, '4'},
    {57404, '5'},
    {57405, '6'},
    {57406, '7'},
    {57407, '8'},
    {57408, '9'},
    {57409, '.'},
    {57410, '/'},
    {57411, '*'},
    {57412, '-'},
    {57413, '+'},
    {57415, '='},
}};
struct CodeKey {
  std::uint32_t code;
  Special key;
};
inline constexpr std::array<CodeKey, 11> kitty_keypad_keys{{
    {57414, Special::enter},
    {57417, Special::left},
    {57418, Special::right},
    {57419, Special::up},
    {57420, Special::down},
    {57421, Special::page_up},
    {57422, Special::page_down},
    {57423, Special::home},
    {57424, Special::end},
    {57425, Special::insert},
    {57426, Special::del},
}};

// Code points of kitty's CSI u (and xterm's modifyOtherKeys) that name keys of the BIOS table.
inline constexpr std::array<CodeKey, 5> code_point_keys{{
    {27, Special::escape},
    {13, Special::enter},
    {9, Special::tab},
    {127, Special::backspace},
    {8, Special::backspace},
}};

// The US layout's shifted characters, for a key reported by code point with Shift (kitty's CSI u gives
// the unshifted key).
struct ShiftedCharacter {
  char plain;
  char shifted;
};
inline constexpr std::array<ShiftedCharacter, 21> us_shifted{{
    {'`', '~'}, {'1', '!'},  {'2', '@'}, {'3', '#'},  {'4', '$'}, {'5', '%'}, {'6', '^'},
    {'7', '&'}, {'8', '*'},  {'9', '('}, {'0', ')'},  {'-', '_'}, {'=', '+'}, {'[', '{'},
    {']', '}'}, {'\\', '|'}, {';', ':'}, {'\'', '"'}, {',', '<'}, {'.', '>'}, {'/', '?'},
}};

// The terminfo capabilities of the keys, for terminals that send something none of the tables knows.
struct TerminfoCapability {
  std::string_view name;
  Special key;
  Modifier modifier;
};
inline constexpr std::array<TerminfoCapability, 31> terminfo_capabilities{{
    {"kcuu1", Special::up, Modifier::none},        {"kcud1", Special::down, Modifier::none},
    {"kcub1", Special::left, Modifier::none},      {"kcuf1", Special::right, Modifier::none},
    {"khome", Special::home, Modifier::none},      {"kend", Special::end, Modifier::none},
    {"kpp", Special::page_up, Modifier::none},     {"knp", Special::page_down, Modifier::none},
    {"kich1", Special::insert, Modifier::none},    {"kdch1", Special::del, Modifier::none},
    {"kf1", Special::f1, Modifier::none},          {"kf2", Special::f2, Modifier::none},
    {"kf3", Special::f3, Modifier::none},          {"kf4", Special::f4, Modifier::none},
    {"kf5", Special::f5, Modifier::none},          {"kf6", Special::f6, Modifier::none},
    {"kf7", Special::f7, Modifier::none},          {"kf8", Special::f8, Modifier::none},
    {"kf9", Special::f9, Modifier::none},          {"kf10", Special::f10, Modifier::none},
    {"kf11", Special::f11, Modifier::none},        {"kf12", Special::f12, Modifier::none},
    {"kcbt", Special::tab, Modifier::shift},       {"kLFT", Special::left, Modifier::shift},
    {"kRIT", Special::right, Modifier::shift},     {"kHOM", Special::home, Modifier::shift},
    {"kEND", Special::end, Modifier::shift},       {"kIC", Special::insert, Modifier::shift},
    {"kDC", Special::del, Modifier::shift},        {"kPRV", Special::page_up, Modifier::shift},
    {"kNXT", Special::page_down, Modifier::shift},
}};

}  // namespace host::keys
