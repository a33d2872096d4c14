/*
 * Checks how the host turns characters and special keys into BIOS keystrokes, pairs of a character
 * code and a scan code. Plain characters, special keys with a modifier and Alt combinations each
 * go through their own function, and the last two return an empty optional where no keystroke
 * exists.
 */
#include "host/common/bios_keys.h"

#include <gtest/gtest.h>

namespace {

using host::Modifier;
using host::Special;
using pc::Keystroke;

// Shifted and control characters share the scan code of their key: 'a' and 'A' both give 1Eh, and
// 11h, Ctrl-Q, gives 10h. C4h, which no key types, keeps its character with scan code 0.
TEST(BiosKeys, CharactersCarryTheirKeysScanCode) {
  struct Case {
    std::uint8_t character;
    Keystroke key;
  };
  constexpr Case cases[] = {
      {'a', {'a', 0x1E}},   {'A', {'A', 0x1E}},   {'1', {'1', 0x02}},   {'!', {'!', 0x02}},
      {'M', {'M', 0x32}},   {'H', {'H', 0x23}},   {'P', {'P', 0x19}},   {' ', {' ', 0x39}},
      {0x11, {0x11, 0x10}}, {0x03, {0x03, 0x2E}}, {0x1B, {0x1B, 0x1A}},  // Ctrl-[ on its key, not Esc's
      {0x8D, {0x8D, 0x15}},                                              // Н sits on the Y key
      {0xAD, {0xAD, 0x15}},                                              // н too
      {0xE9, {0xE9, 0x18}},                                              // щ on O
      {0xF1, {0xF1, 0x29}},                                              // ё on `
      {0xC4, {0xC4, 0x00}},
  };
  // The cast makes a failure print the code as a number instead of a raw character.
  for (const Case& c : cases) EXPECT_EQ(host::character_keystroke(c.character), c.key) << int(c.character);
}

// Most of these keys carry character 0, so the scan code alone must tell the modifier: Up is 48h,
// but 8Dh with Ctrl. Ctrl-Enter differs by having a character, 0Ah.
TEST(BiosKeys, SpecialKeysByModifier) {
  EXPECT_EQ(host::special_keystroke(Special::up, Modifier::none), (Keystroke{0, 0x48}));
  EXPECT_EQ(host::special_keystroke(Special::up, Modifier::ctrl), (Keystroke{0, 0x8D}));
  EXPECT_EQ(host::special_keystroke(Special::f10, Modifier::alt), (Keystroke{0, 0x71}));
  EXPECT_EQ(host::special_keystroke(Special::f11, Modifier::shift), (Keystroke{0, 0x87}));
  EXPECT_EQ(host::special_keystroke(Special::tab, Modifier::shift), (Keystroke{0, 0x0F}));
  EXPECT_EQ(host::special_keystroke(Special::tab, Modifier::alt), std::nullopt);
  EXPECT_EQ(host::special_keystroke(Special::enter, Modifier::ctrl), (Keystroke{0x0A, 0x1C}));
  EXPECT_EQ(host::alt_keystroke('x'), (Keystroke{0, 0x2D}));
  // Alt with a digit has a scan code of its own, 78h, not the 02h of the plain '1' key, whereas
  // Alt-X keeps its key's 2Dh.
  EXPECT_EQ(host::alt_keystroke('1'), (Keystroke{0, 0x78}));
  EXPECT_EQ(host::alt_keystroke('?'), std::nullopt);
}

}  // namespace
