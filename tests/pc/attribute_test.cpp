// The text attribute byte: foreground in bits 0-3, background in 4-6, blink in bit 7.
#include "pc/attribute.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using pc::Attribute;

TEST(Attribute, EveryByteComesBackFromItsFields) {
  for (int b = 0; b < 256; ++b) {
    const Attribute a{static_cast<std::uint8_t>(b)};
    EXPECT_EQ(a.byte(), b);
    EXPECT_EQ(Attribute::of(a.foreground(), a.background(), a.blink()), a) << b;
    EXPECT_EQ(a.base_foreground() + (a.intense() ? 8 : 0), a.foreground()) << b;
    EXPECT_EQ(a.foreground() + 16 * a.background() + (a.blink() ? 128 : 0), b);
  }
}

TEST(Attribute, FieldsAreTheBitsTheAdaptersRead) {
  struct Case {
    std::uint8_t byte;
    int foreground;
    int background;
    bool intense;
    bool blink;
  };
  for (const Case& c : {Case{0x07, 7, 0, false, false},  // light grey on black
                        Case{0x1F, 15, 1, true, false},  // white on blue
                        Case{0x70, 0, 7, false, false},  // the monochrome adapter's reverse
                        Case{0x8E, 14, 0, true, true},   // yellow, blinking
                        Case{0xF0, 0, 7, false, true}}) {
    const Attribute a{c.byte};
    EXPECT_EQ(a.foreground(), c.foreground) << int{c.byte};
    EXPECT_EQ(a.background(), c.background) << int{c.byte};
    EXPECT_EQ(a.intense(), c.intense) << int{c.byte};
    EXPECT_EQ(a.blink(), c.blink) << int{c.byte};
    EXPECT_EQ(Attribute::of(c.foreground, c.background, c.blink).byte(), c.byte);
  }
  static_assert(Attribute{}.byte() == 0x07);
  static_assert(Attribute::of(1, 0).base_foreground() == 1);
}

// Changing one field leaves the others; a value too large for its field keeps only the field's bits,
// so that a background never reaches the blink bit.
TEST(Attribute, EachFieldChangesAlone) {
  for (int b = 0; b < 256; ++b) {
    const Attribute a{static_cast<std::uint8_t>(b)};
    for (int colour = 0; colour < 16; ++colour) {
      const Attribute f = a.with_foreground(colour);
      EXPECT_EQ(f.foreground(), colour);
      EXPECT_EQ(f.background(), a.background());
      EXPECT_EQ(f.blink(), a.blink());
      const Attribute g = a.with_background(colour);
      EXPECT_EQ(g.background(), colour & 7);
      EXPECT_EQ(g.foreground(), a.foreground());
      EXPECT_EQ(g.blink(), a.blink());
    }
    EXPECT_EQ(a.with_blink(true).byte(), b | 0x80);
    EXPECT_EQ(a.with_blink(false).byte(), b & 0x7F);
    EXPECT_EQ(a.with_intensity(true).byte(), b | 0x08);
    EXPECT_EQ(a.with_intensity(false).byte(), b & 0xF7);
  }
}

}  // namespace
