// The key decoder, as tables of what each terminal family sends and the BIOS keystrokes (IBM PC/AT
// interrupt 16h, character and scan code) that the keys give.
#include "host/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/hex_bytes.h"

namespace {

using testing_support::hex_bytes;

using host::InputEvent;
using host::KeyDecoder;
using host::TerminalReply;
using pc::Keystroke;

// Keys without a character: (0, scan code).
constexpr Keystroke ext(std::uint8_t scan) {
  return {0x00, scan};
}

std::vector<Keystroke> keys_of(const std::vector<InputEvent>& events) {
  std::vector<Keystroke> keys;
  for (const auto& e : events)
    if (const auto* k = std::get_if<Keystroke>(&e)) keys.push_back(*k);
  return keys;
}

// Feeds the bytes in one read, then lets the Esc timeout run out.
std::vector<InputEvent> decode_all(KeyDecoder& decoder, std::string_view bytes) {
  auto events = decoder.feed(bytes);
  const auto rest = decoder.expire();
  events.insert(events.end(), rest.begin(), rest.end());
  return events;
}

std::vector<Keystroke> decode_keys(std::string_view bytes) {
  KeyDecoder decoder;
  return keys_of(decode_all(decoder, bytes));
}

struct KeyCase {
  const char* family;
  std::string bytes;
  Keystroke key;
};

std::ostream& operator<<(std::ostream& os, const KeyCase& c) {
  return os << c.family << ": " << hex_bytes(c.bytes);
}

// What each terminal sends for a key (xterm's ctlseqs, VTE, kitty's keyboard protocol, tmux, rxvt,
// PuTTY's default ESC [n~ mode and the Linux console's keymap), and the BIOS keystroke of the key.
const std::vector<KeyCase> family_cases = {
    // xterm, normal and application cursor mode, PC-style function keys with the modifier parameter.
    {"xterm", "\x1b[A", ext(0x48)},
    {"xterm", "\x1b[B", ext(0x50)},
    {"xterm", "\x1b[C", ext(0x4D)},
    {"xterm", "\x1b[D", ext(0x4B)},
    {"xterm", "\x1bOA", ext(0x48)},
    {"xterm", "\x1bOD", ext(0x4B)},
    {"xterm", "\x1b[1;2A", ext(0x48)},
    {"xterm", "\x1b[1;5A", ext(0x8D)},
    {"xterm", "\x1b[1;5B", ext(0x91)},
    {"xterm", "\x1b[1;5C", ext(0x74)},
    {"xterm", "\x1b[1;5D", ext(0x73)},
    {"xterm", "\x1b[1;3A", ext(0x98)},
    {"xterm", "\x1b[1;9A", ext(0x98)},  // Meta
    {"xterm", "\x1b[1;7D", ext(0x9B)},  // Ctrl-Alt: Alt wins
    {"xterm", "\x1b[1;6C", ext(0x74)},  // Ctrl-Shift: Ctrl wins
    {"xterm", "\x1b[H", ext(0x47)},
    {"xterm", "\x1b[F", ext(0x4F)},
    {"xterm", "\x1bOH", ext(0x47)},
    {"xterm", "\x1bOF", ext(0x4F)},
    {"xterm", "\x1b[1;5H", ext(0x77)},
    {"xterm", "\x1b[1;5F", ext(0x75)},
    {"xterm", "\x1b[2~", ext(0x52)},
    {"xterm", "\x1b[3~", ext(0x53)},
    {"xterm", "\x1b[5~", ext(0x49)},
    {"xterm", "\x1b[6~", ext(0x51)},
    {"xterm", "\x1b[5;5~", ext(0x84)},
    {"xterm", "\x1b[6;5~", ext(0x76)},
    {"xterm", "\x1b[2;5~", ext(0x92)},
    {"xterm", "\x1b[3;5~", ext(0x93)},
    {"xterm", "\x1b[3;3~", ext(0xA3)},
    {"xterm", "\x1bOP", ext(0x3B)},
    {"xterm", "\x1bOQ", ext(0x3C)},
    {"xterm", "\x1bOR", ext(0x3D)},
    {"xterm", "\x1bOS", ext(0x3E)},
    {"xterm", "\x1b[15~", ext(0x3F)},
    {"xterm", "\x1b[17~", ext(0x40)},
    {"xterm", "\x1b[18~", ext(0x41)},
    {"xterm", "\x1b[19~", ext(0x42)},
    {"xterm", "\x1b[20~", ext(0x43)},
    {"xterm", "\x1b[21~", ext(0x44)},
    {"xterm", "\x1b[23~", ext(0x85)},
    {"xterm", "\x1b[24~", ext(0x86)},
    {"xterm", "\x1b[1;2P", ext(0x54)},
    {"xterm", "\x1b[1;2Q", ext(0x55)},
    {"xterm", "\x1b[1;2R", ext(0x56)},
    {"xterm", "\x1b[1;2S", ext(0x57)},
    {"xterm", "\x1b[1;5P", ext(0x5E)},
    {"xterm", "\x1b[1;3P", ext(0x68)},
    {"xterm", "\x1b[15;2~", ext(0x58)},
    {"xterm", "\x1b[21;5~", ext(0x67)},
    {"xterm", "\x1b[23;2~", ext(0x87)},
    {"xterm", "\x1b[24;3~", ext(0x8C)},
    {"xterm", "\x1b[24;5~", ext(0x8A)},
    {"xterm", "\x1b[Z", ext(0x0F)},
    {"xterm", "\x1b[27;5;9~", ext(0x94)},      // modifyOtherKeys: Ctrl-Tab
    {"xterm", "\x1b[27;2;13~", {0x0D, 0x1C}},  // Shift-Enter
    {"xterm", "\x1b[27;5;13~", {0x0A, 0x1C}},  // Ctrl-Enter
    {"xterm", "\x1b[27;3;97~", ext(0x1E)},     // Alt-a
    {"xterm", "\x1b[27;5;99~", {0x03, 0x2E}},  // Ctrl-c
    {"xterm", "\x1b[27;6;65~", {0x01, 0x1E}},  // Ctrl-Shift-A
    {"xterm", "\x1b[27;5;50~", ext(0x03)},     // Ctrl-2: NUL
    {"xterm", "\x1bx", ext(0x2D)},             // Alt-x as Esc x (metaSendsEscape)
    {"xterm", "\x1bX", ext(0x2D)},             // Alt-Shift-X
    {"xterm",
     "\x1b"
     "5",
     ext(0x7C)},                       // Alt-5
    {"xterm", "\xc3\xa1", ext(0x1E)},  // Alt-a as U+00E1 (eightBitInput, UTF-8)
    {"xterm", "\x1b\x7f", ext(0x0E)},  // Alt-Backspace
    {"xterm", "\x1b\r", ext(0x1C)},    // Alt-Enter
    {"xterm", "\x7f", {0x08, 0x0E}},
    {"xterm", "\x08", {0x08, 0x0E}},
    {"xterm", "\r", {0x0D, 0x1C}},
    {"xterm", "\t", {0x09, 0x0F}},
    {"xterm", "\x03", {0x03, 0x2E}},             // Ctrl-C
    {"xterm", "\x11", {0x11, 0x10}},             // Ctrl-Q
    {"xterm", "\x13", {0x13, 0x1F}},             // Ctrl-S
    {"xterm", "\x1a", {0x1A, 0x2C}},             // Ctrl-Z
    {"xterm", "\x01", {0x01, 0x1E}},             // Ctrl-A
    {"xterm", std::string("\0", 1), ext(0x03)},  // Ctrl-Space, Ctrl-@
    {"xterm", "a", {'a', 0x1E}},
    {"xterm", "A", {'A', 0x1E}},
    {"xterm", "1", {'1', 0x02}},
    {"xterm", " ", {' ', 0x39}},
    {"xterm", "~", {'~', 0x29}},
    // UTF-8 Cyrillic: the code page 866 byte with the scan code of the key on the Russian layout.
    {"xterm", "\xd1\x84", {0xE4, 0x1E}},   // ф on A
    {"xterm", "\xd0\xaf", {0x9F, 0x2C}},   // Я on Z
    {"xterm", "\xd0\xb9", {0xA9, 0x10}},   // й on Q
    {"xterm", "\xd1\x91", {0xF1, 0x29}},   // ё on `
    {"xterm", "\xd0\x81", {0xF0, 0x29}},   // Ё
    {"xterm", "\x1b\xd1\x84", ext(0x1E)},  // Alt-ф: Alt and the key, Alt-A
    // VTE (GNOME Terminal and others): xterm's sequences.
    {"VTE", "\x1b[1;5A", ext(0x8D)},
    {"VTE", "\x1bOH", ext(0x47)},
    {"VTE", "\x1b[1;2P", ext(0x54)},
    {"VTE", "\x1b[3;2~", ext(0x53)},
    {"VTE", "\x1b[6;3~", ext(0xA1)},
    {"VTE", "\x1b[1;3F", ext(0x9F)},
    // kitty with the disambiguate flag: CSI code ; modifiers u.
    {"kitty", "\x1b[27u", {0x1B, 0x01}},
    {"kitty", "\x1b[27;3u", ext(0x01)},  // Alt-Esc
    {"kitty", "\x1b[99;5u", {0x03, 0x2E}},
    {"kitty", "\x1b[113;5u", {0x11, 0x10}},
    {"kitty", "\x1b[115;5u", {0x13, 0x1F}},
    {"kitty", "\x1b[122;5u", {0x1A, 0x2C}},
    {"kitty", "\x1b[120;3u", ext(0x2D)},
    {"kitty", "\x1b[97;7u", ext(0x1E)},       // Ctrl-Alt-a: Alt wins
    {"kitty", "\x1b[99;133u", {0x03, 0x2E}},  // Ctrl-c with Num Lock on
    {"kitty", "\x1b[13;2u", {0x0D, 0x1C}},
    {"kitty", "\x1b[13;3u", ext(0x1C)},
    {"kitty", "\x1b[9;2u", ext(0x0F)},
    {"kitty", "\x1b[9;5u", ext(0x94)},
    {"kitty", "\x1b[127;3u", ext(0x0E)},
    {"kitty", "\x1b[127;5u", {0x7F, 0x0E}},   // Ctrl-Backspace
    {"kitty", "\x1b[97:65;2u", {'A', 0x1E}},  // with the shifted key reported
    {"kitty", "\x1b[49;2u", {'!', 0x02}},
    {"kitty", "\x1b[47;2u", {'?', 0x35}},
    {"kitty", "\x1b[1092;2u", {0x94, 0x1E}},  // Shift-ф: Ф
    // Ctrl works by key, as on a PC with a Russian keyboard driver: Ctrl and the key of с is Ctrl-C.
    {"kitty", "\x1b[1089;5u", {0x03, 0x2E}},     // Ctrl-с, the C key
    {"kitty", "\x1b[1081;5u", {0x11, 0x10}},     // Ctrl-й, the Q key
    {"kitty", "\x1b[1082;5u", {0x12, 0x13}},     // Ctrl-к, the R key
    {"kitty", "\x1b[1099;5u", {0x13, 0x1F}},     // Ctrl-ы, the S key
    {"kitty", "\x1b[1103;6u", {0x1A, 0x2C}},     // Ctrl-Shift-я, the Z key
    {"kitty", "\x1b[1093;5u", {0x1B, 0x1A}},     // Ctrl-х, the [ key
    {"kitty", "\x1b[1098;5u", {0x1D, 0x1B}},     // Ctrl-ъ, the ] key
    {"xterm", "\x1b[27;5;1089~", {0x03, 0x2E}},  // modifyOtherKeys: Ctrl-с
    {"kitty", "\x1b[91;5u", {0x1B, 0x1A}},       // Ctrl-[ told from Esc: its own scan code
    {"xterm", "\x1b[27;5;91~", {0x1B, 0x1A}},
    {"kitty", "\x1b[P", ext(0x3B)},
    {"kitty", "\x1b[1;2P", ext(0x54)},
    {"kitty", "\x1b[13~", ext(0x3D)},
    {"kitty", "\x1b[13;5~", ext(0x60)},
    {"kitty", "\x1b[1;2S", ext(0x57)},
    {"kitty", "\x1b[57399u", {'0', 0x0B}},  // keypad 0
    {"kitty", "\x1b[57413u", {'+', 0x0D}},
    {"kitty", "\x1b[57414u", {0x0D, 0x1C}},
    {"kitty", "\x1b[57419u", ext(0x48)},
    {"kitty", "\x1b[57426;5u", ext(0x93)},
    // tmux: xterm-keys, screen's Home and End, extended keys.
    {"tmux", "\x1b[1~", ext(0x47)},
    {"tmux", "\x1b[4~", ext(0x4F)},
    {"tmux", "\x1b[1;5D", ext(0x73)},
    {"tmux", "\x1b[5;3~", ext(0x99)},
    {"tmux", "\x1b[27;5;105~", {0x09, 0x17}},  // Ctrl-I told from Tab
    {"tmux", "\x1b[105;5u", {0x09, 0x17}},
    // rxvt: Shift and Ctrl by the final byte; Alt as Esc and the key.
    {"rxvt", "\x1b[a", ext(0x48)},
    {"rxvt", "\x1b[d", ext(0x4B)},
    {"rxvt", "\x1bOa", ext(0x8D)},
    {"rxvt", "\x1bOb", ext(0x91)},
    {"rxvt", "\x1bOc", ext(0x74)},
    {"rxvt", "\x1bOd", ext(0x73)},
    {"rxvt", "\x1b[7~", ext(0x47)},
    {"rxvt", "\x1b[8~", ext(0x4F)},
    {"rxvt", "\x1b[7^", ext(0x77)},
    {"rxvt", "\x1b[8^", ext(0x75)},
    {"rxvt", "\x1b[7$", ext(0x47)},
    {"rxvt", "\x1b[5^", ext(0x84)},
    {"rxvt", "\x1b[6^", ext(0x76)},
    {"rxvt", "\x1b[3$", ext(0x53)},
    {"rxvt", "\x1b[3^", ext(0x93)},
    {"rxvt", "\x1b[2^", ext(0x92)},
    {"rxvt", "\x1b[11~", ext(0x3B)},
    {"rxvt", "\x1b[12~", ext(0x3C)},
    {"rxvt", "\x1b[13~", ext(0x3D)},
    {"rxvt", "\x1b[14~", ext(0x3E)},
    {"rxvt", "\x1b[11^", ext(0x5E)},
    {"rxvt", "\x1b[21^", ext(0x67)},
    {"rxvt", "\x1b[25~", ext(0x56)},  // Shift-F3
    {"rxvt", "\x1b[26~", ext(0x57)},
    {"rxvt", "\x1b[28~", ext(0x58)},
    {"rxvt", "\x1b[34~", ext(0x5D)},  // Shift-F10
    {"rxvt", "\x1b[23$", ext(0x87)},  // Shift-F11
    {"rxvt", "\x1b[24$", ext(0x88)},
    {"rxvt", "\x1b[24^", ext(0x8A)},
    {"rxvt", "\x1b[24@", ext(0x8A)},     // Ctrl-Shift-F12: Ctrl wins
    {"rxvt", "\x1b[25^", ext(0x60)},     // Ctrl-Shift-F3
    {"rxvt", "\x1b\x1b[A", ext(0x98)},   // Alt-Up
    {"rxvt", "\x1b\x1b[5~", ext(0x99)},  // Alt-PgUp
    {"rxvt", "\x1b\x1bOP", ext(0x68)},   // Alt-F1
    // PuTTY, ESC [n~ function keys; Ctrl turns the arrows to application mode, which reads as the arrow.
    {"PuTTY", "\x1b[11~", ext(0x3B)},
    {"PuTTY", "\x1b[14~", ext(0x3E)},
    {"PuTTY", "\x1b[1~", ext(0x47)},
    {"PuTTY", "\x1b[4~", ext(0x4F)},
    {"PuTTY", "\x1bOA", ext(0x48)},
    {"PuTTY", "\x1bOp", {'0', 0x0B}},  // application keypad
    {"PuTTY", "\x1bOM", {0x0D, 0x1C}},
    {"PuTTY", "\x1bOl", {',', 0x33}},
    // The Linux console.
    {"linux", "\x1b[[A", ext(0x3B)},
    {"linux", "\x1b[[B", ext(0x3C)},
    {"linux", "\x1b[[C", ext(0x3D)},
    {"linux", "\x1b[[D", ext(0x3E)},
    {"linux", "\x1b[[E", ext(0x3F)},
    {"linux", "\x1b[17~", ext(0x40)},
    {"linux", "\x1b[23~", ext(0x85)},  // Shift-F1 is F11 in its keymap
    {"linux", "\x1b[25~", ext(0x56)},  // Shift-F3 is F13
    {"linux", "\x1b[2~", ext(0x52)},
    {"linux", "\x1b[1~", ext(0x47)},
    {"linux", "\x1b[4~", ext(0x4F)},
};

class FamilyKeys : public testing::TestWithParam<KeyCase> {};

TEST_P(FamilyKeys, OneReadGivesTheKey) {
  const KeyCase& c = GetParam();
  EXPECT_EQ(decode_keys(c.bytes), std::vector<Keystroke>{c.key});
}

TEST_P(FamilyKeys, NeedsNoTimeoutWhenComplete) {
  const KeyCase& c = GetParam();
  KeyDecoder decoder;
  const auto events = decoder.feed(c.bytes + "z");
  // A sequence is known complete at once, and the key after it is not held back.
  ASSERT_FALSE(keys_of(events).empty());
  EXPECT_EQ(keys_of(events).back(), (Keystroke{'z', 0x2C}));
  EXPECT_EQ(decoder.timeout(), std::nullopt);
}

TEST_P(FamilyKeys, ByteByByteGivesTheSameKey) {
  const KeyCase& c = GetParam();
  KeyDecoder decoder;
  std::vector<InputEvent> events;
  for (const char b : c.bytes) {
    const auto part = decoder.feed(std::string_view(&b, 1));
    events.insert(events.end(), part.begin(), part.end());
  }
  const auto rest = decoder.expire();
  events.insert(events.end(), rest.begin(), rest.end());
  EXPECT_EQ(keys_of(events), decode_keys(c.bytes));
}

INSTANTIATE_TEST_SUITE_P(Terminals, FamilyKeys, testing::ValuesIn(family_cases));

TEST(KeyDecoder, EscAloneWaitsForTheTimeout) {
  KeyDecoder decoder;
  EXPECT_TRUE(decoder.feed("\x1b").empty());
  EXPECT_EQ(decoder.timeout(), KeyDecoder::escape_timeout);
  EXPECT_EQ(keys_of(decoder.expire()), std::vector<Keystroke>{(Keystroke{0x1B, 0x01})});
  EXPECT_EQ(decoder.timeout(), std::nullopt);
}

TEST(KeyDecoder, EscThenTheRestOfASequenceInALaterRead) {
  KeyDecoder decoder;
  EXPECT_TRUE(decoder.feed("\x1b").empty());
  EXPECT_TRUE(decoder.feed("[1;").empty());
  EXPECT_EQ(decoder.timeout(), KeyDecoder::escape_timeout);
  EXPECT_EQ(keys_of(decoder.feed("5A")), std::vector<Keystroke>{ext(0x8D)});
}

TEST(KeyDecoder, EscAfterTheTimeoutAndLaterKeysAreSeparate) {
  const std::vector<std::pair<std::string, std::vector<Keystroke>>> cases = {
      {"\x1b\x1b", {{0x1B, 0x01}, {0x1B, 0x01}}},  // Esc Esc, both typed
      {"\x1b\x1b"
       "a",
       {{0x1B, 0x01}, ext(0x1E)}},  // Esc, then Alt-a
      {"\x1bO", {ext(0x18)}},       // Esc and O typed together: Alt-O
      {"\x1b[", {}},                // cut short: Alt-[ has no key of its own
      {"\x1b[1;5", {}},             // cut short: dropped whole
      {"a\x1b", {{'a', 0x1E}, {0x1B, 0x01}}},
  };
  for (const auto& [bytes, expected] : cases) EXPECT_EQ(decode_keys(bytes), expected) << hex_bytes(bytes);
}

TEST(KeyDecoder, UnknownSequencesAreDroppedWhole) {
  const std::vector<std::string> unknown = {
      "\x1b[99~",        "\x1b[1;5X",    "\x1b[I",       "\x1b[O",      "\x1b[<0;10;20M", "\x1b[?2026;2$y",
      "\x1b[>1;2;3c",    "\x1bOz",       "\x1b[5;3R",    "\x1b[12;40R", "\x1b[1 q",       "\x1b[[Z",
      "\x1b[57358u",     "\x1b[97;5:3u", "\x1b[1078;5u",            // Ctrl-ж: Ctrl-; has no key
      "\x1b[27;5;9999~", "\x1b[2a",      "\x1b[=5u",     "\x1b[G",  // the Linux console's keypad 5
  };
  for (const auto& seq : unknown) {
    EXPECT_EQ(decode_keys(seq + "k"), std::vector<Keystroke>{(Keystroke{'k', 0x25})}) << hex_bytes(seq);
    KeyDecoder decoder;
    EXPECT_TRUE(keys_of(decoder.feed(seq)).empty()) << hex_bytes(seq);
    EXPECT_EQ(decoder.timeout(), std::nullopt) << hex_bytes(seq);
  }
}

TEST(KeyDecoder, AnOverlongSequenceIsSkippedToItsEnd) {
  KeyDecoder decoder;
  const std::string digits(300, '1');
  EXPECT_TRUE(keys_of(decoder.feed("\x1b[" + digits.substr(0, 100))).empty());
  EXPECT_TRUE(keys_of(decoder.feed(digits)).empty());
  EXPECT_EQ(keys_of(decoder.feed(";5~x")), std::vector<Keystroke>{(Keystroke{'x', 0x2D})});
}

TEST(KeyDecoder, OverlongSequencesDecodeAlikeWholeAndInPieces) {
  const std::vector<std::string> inputs = {
      "\x1b[1;5" + std::string(80, ':') + "Hx",  // a key, but longer than any: dropped
      "\x1bO" + std::string(80, '\'') + "3??a",  // intermediates, then a parameter byte
      "\x1b[" + std::string(80, '2') + "$y",     // rxvt's $ ends it
      "\x1b[?" + std::string(80, '2') + "$y",    // after a private marker $ is intermediate
  };
  for (const auto& input : inputs) {
    KeyDecoder decoder;
    std::vector<Keystroke> in_pieces;
    for (const char b : input) {
      const auto part = keys_of(decoder.feed(std::string_view(&b, 1)));
      in_pieces.insert(in_pieces.end(), part.begin(), part.end());
    }
    const auto rest = keys_of(decoder.expire());
    in_pieces.insert(in_pieces.end(), rest.begin(), rest.end());
    EXPECT_EQ(in_pieces, decode_keys(input)) << hex_bytes(input);
  }
  EXPECT_EQ(decode_keys("\x1b[1;5" + std::string(80, ':') + "Hx"),
            std::vector<Keystroke>{(Keystroke{'x', 0x2D})});
}

TEST(KeyDecoder, AControlCodeBreaksASequence) {
  // What came before it is dropped; the control code itself is typed.
  EXPECT_EQ(decode_keys("\x1b[1;\x03"), std::vector<Keystroke>{(Keystroke{0x03, 0x2E})});
  EXPECT_EQ(decode_keys("\x1b[1;\x1b[B"), std::vector<Keystroke>{ext(0x50)});
}

TEST(KeyDecoder, InvalidUtf8IsDropped) {
  const std::vector<std::pair<std::string, std::vector<Keystroke>>> cases = {
      {"\xff"
       "a",
       {{'a', 0x1E}}},
      {"\xc3(", {{'(', 0x0A}}},
      {"\xc0\xaf"
       "b",
       {{'b', 0x30}}},  // overlong '/'
      {"\xed\xa0\x80"
       "c",
       {{'c', 0x2E}}},       // a UTF-16 surrogate
      {"\xd1", {}},          // cut short at the timeout
      {"\xe2\x98\xba", {}},  // ☺ is a picture of 01h, not a key
      {"\xe4\xb8\xad", {}},  // no code page 866 character
  };
  for (const auto& [bytes, expected] : cases) EXPECT_EQ(decode_keys(bytes), expected) << hex_bytes(bytes);
}

TEST(KeyDecoder, Utf8SplitAcrossReads) {
  KeyDecoder decoder;
  EXPECT_TRUE(decoder.feed("\xd0").empty());
  EXPECT_EQ(keys_of(decoder.feed("\x9f")), std::vector<Keystroke>{(Keystroke{0x8F, 0x22})});  // П on G
}

TEST(KeyDecoder, PasteArrivesAsTypedCharacters) {
  const std::string paste =
      "\x1b[200~"
      "Hi\r\nok\n\tПр\x1b[A!\x1b[201~"
      "x";
  const std::vector<Keystroke> expected = {
      {'H', 0x23},  {'i', 0x17},  {0x0D, 0x1C}, {'o', 0x18}, {'k', 0x25}, {0x0D, 0x1C}, {0x09, 0x0F},
      {0x8F, 0x22}, {0xE0, 0x23}, {'[', 0x1A},  {'A', 0x1E}, {'!', 0x02}, {'x', 0x2D},
  };
  EXPECT_EQ(decode_keys(paste), expected);
  // In pieces: the brackets and a character split between reads.
  KeyDecoder decoder;
  std::vector<Keystroke> keys;
  for (std::size_t i = 0; i < paste.size(); i += 3) {
    const auto part = keys_of(decoder.feed(std::string_view(paste).substr(i, 3)));
    keys.insert(keys.end(), part.begin(), part.end());
  }
  EXPECT_EQ(keys, expected);
}

TEST(KeyDecoder, APasteWaitsForItsEndWithoutTheEscTimeout) {
  KeyDecoder decoder;
  EXPECT_EQ(keys_of(decoder.feed("\x1b[200~ab\x1b[20")), (std::vector<Keystroke>{{'a', 0x1E}, {'b', 0x30}}));
  // A paste may pause longer than a sequence does: the Esc timeout runs out before the paste's own.
  EXPECT_GT(decoder.timeout(), KeyDecoder::escape_timeout);
  EXPECT_EQ(keys_of(decoder.feed("1~\x1b[A")), std::vector<Keystroke>{ext(0x48)});
}

TEST(KeyDecoder, APasteWithoutItsEndBracketEndsAtItsTimeout) {
  struct Case {
    const char* what;
    std::string pasted;  // after the start bracket, before the paste times out
    std::string later;
    std::vector<Keystroke> keys;
  };
  const Case cases[] = {
      {"keys after it",
       "ab",
       "\x1b[A\x1bOP\x1b[15~\x1b",
       {{'a', 0x1E}, {'b', 0x30}, ext(0x48), ext(0x3B), ext(0x3F), {0x1B, 0x01}}},
      {"an Esc that waited for the end bracket", "a\x1b", "\x1b[B", {{'a', 0x1E}, {0x1B, 0x01}, ext(0x50)}},
      {"an end bracket cut short", "a\x1b[20", "\x1b[B", {{'a', 0x1E}, ext(0x50)}},
      {"an end bracket too late", "a", "\x1b[201~\x1b[B", {{'a', 0x1E}, ext(0x50)}},
      {"a character cut short", "a\xd0", "x", {{'a', 0x1E}, {'x', 0x2D}}},
      {"nothing pasted", "", "\x1b[C", {ext(0x4D)}},
  };
  for (const Case& c : cases) {
    KeyDecoder decoder;
    std::vector<Keystroke> keys = keys_of(decoder.feed("\x1b[200~" + c.pasted));
    EXPECT_EQ(decoder.timeout(), KeyDecoder::paste_timeout) << c.what;
    const auto at_timeout = keys_of(decoder.expire());
    keys.insert(keys.end(), at_timeout.begin(), at_timeout.end());
    EXPECT_EQ(decoder.timeout(), std::nullopt) << c.what;
    const auto after = keys_of(decode_all(decoder, c.later));
    keys.insert(keys.end(), after.begin(), after.end());
    EXPECT_EQ(keys, c.keys) << c.what;
  }
}

TEST(KeyDecoder, RepliesAreNoKeys) {
  KeyDecoder decoder;
  const auto events = decoder.feed(
      "a\x1b[?1u\x1b[8;40;132t\x1b[?62;22c"
      "b\x1b[?0u");
  const std::vector<InputEvent> expected = {
      Keystroke{'a', 0x1E},
      TerminalReply{TerminalReply::Kind::keyboard_flags, 1, 0, 0},
      TerminalReply{TerminalReply::Kind::text_area_size, 0, 40, 132},
      TerminalReply{TerminalReply::Kind::device_attributes, 0, 0, 0},
      Keystroke{'b', 0x30},
      TerminalReply{TerminalReply::Kind::keyboard_flags, 0, 0, 0},
  };
  EXPECT_EQ(events, expected);
}

TEST(KeyDecoder, TerminfoKeysComeFirst) {
  std::vector<host::TerminfoKey> terminfo = {
      {"\x1b!a", host::Special::f1, host::Modifier::none},     // a sequence no table knows
      {"\x1b[11~", host::Special::f11, host::Modifier::none},  // one that a table reads otherwise
      {"\x1b[M", host::Special::del, host::Modifier::shift},
      {"\x7f", host::Special::del, host::Modifier::none},  // single bytes are left to the tables
  };
  KeyDecoder decoder(terminfo);
  EXPECT_EQ(keys_of(decode_all(decoder, "\x1b!a")), std::vector<Keystroke>{ext(0x3B)});
  EXPECT_EQ(keys_of(decode_all(decoder, "\x1b[11~")), std::vector<Keystroke>{ext(0x85)});
  EXPECT_EQ(keys_of(decode_all(decoder, "\x1b[M")), std::vector<Keystroke>{ext(0x53)});
  EXPECT_EQ(keys_of(decode_all(decoder, "\x7f")), std::vector<Keystroke>{(Keystroke{0x08, 0x0E})});
  // A prefix of a terminfo key waits for the rest.
  EXPECT_TRUE(decoder.feed("\x1b!").empty());
  EXPECT_EQ(decoder.timeout(), KeyDecoder::escape_timeout);
  EXPECT_EQ(keys_of(decoder.feed("a")), std::vector<Keystroke>{ext(0x3B)});
  // Without the entry, Esc ! is Alt-! (no key) and the a is typed.
  EXPECT_EQ(decode_keys("\x1b!a"), std::vector<Keystroke>{(Keystroke{'a', 0x1E})});
}

}  // namespace
