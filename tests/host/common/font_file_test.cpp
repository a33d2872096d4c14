#include "host/common/font_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

bool blank(const pc::Font& font, std::uint8_t code) {
  const auto glyph = font.glyph(code);
  return std::all_of(glyph.begin(), glyph.end(), [](std::uint8_t b) { return b == 0; });
}

TEST(FontFile, TheConsoleFontGivesEveryCodePageCharacterAGlyph) {
  std::string error;
  const auto font = host::load_font_file("", error);
  ASSERT_TRUE(font) << error;
  for (int code = 1; code < 256; ++code) {
    if (code == ' ' || code == 0xFF) continue;  // blank and no-break space are blank glyphs
    EXPECT_FALSE(blank(*font, static_cast<std::uint8_t>(code))) << code;
  }
  EXPECT_TRUE(blank(*font, 0));
  EXPECT_TRUE(blank(*font, ' '));
  // The full block is full, and ═ has two horizontal lines of eight dots.
  for (std::uint8_t line : font->glyph(0xDB)) EXPECT_EQ(line, 0xFF);
  const auto double_line = font->glyph(0xCD);
  EXPECT_EQ(std::count(double_line.begin(), double_line.end(), 0xFF), 2);
  EXPECT_NE(font->glyph('A')[8], font->glyph(0x80)[8] ^ 0xFF);  // Latin A and Cyrillic А come separately
}

// The package hint is for the default font only: a file the user named is theirs to mend.
TEST(FontFile, AMissingNamedFontGetsNoHintAboutThePackage) {
  std::string error;
  EXPECT_FALSE(host::load_font_file("/nonexistent/font.psf.gz", error));
  EXPECT_NE(error.find("/nonexistent/font.psf.gz"), std::string::npos) << error;
  EXPECT_EQ(error.find("console-setup"), std::string::npos) << error;
}

TEST(FontFile, BadFontsAreRefusedWithAReason) {
  std::string error;
  std::vector<unsigned char> bytes = {'n', 'o', 'p', 'e'};
  EXPECT_FALSE(host::font_from_psf(bytes, error));
  EXPECT_NE(error.find("PSF"), std::string::npos);

  bytes = {0x36, 0x04, 0x02, 16};  // PSF 1 with a Unicode table, but no glyphs
  EXPECT_FALSE(host::font_from_psf(bytes, error));
  EXPECT_NE(error.find("cut short"), std::string::npos);

  bytes.assign(4 + 256 * 8, 0);
  bytes[0] = 0x36, bytes[1] = 0x04, bytes[2] = 0x02, bytes[3] = 8;  // 8 scan lines
  EXPECT_FALSE(host::font_from_psf(bytes, error));

  bytes.assign(32, 0);
  bytes[0] = 0x72, bytes[1] = 0xB5, bytes[2] = 0x4A, bytes[3] = 0x86;
  bytes[12] = 1, bytes[16] = 0xFF, bytes[17] = 0xFF, bytes[18] = 0xFF, bytes[19] = 0x0F;  // glyph count huge
  bytes[20] = 16, bytes[24] = 16, bytes[28] = 8;
  EXPECT_FALSE(host::font_from_psf(bytes, error));
}

TEST(FontFile, AFontTakesGlyphsByItsUnicodeTable) {
  // A PSF 1 font of 256 glyphs where glyph n is n in every line, with a table that puts Ж on glyph 7,
  // ▶ on glyph 9 (the alias of ►) and A on glyph 65.
  std::vector<unsigned char> bytes = {0x36, 0x04, 0x02, 16};
  for (int glyph = 0; glyph < 256; ++glyph)
    for (int line = 0; line < 16; ++line) bytes.push_back(static_cast<unsigned char>(glyph));
  auto entry = [&](std::initializer_list<char32_t> code_points) {
    for (char32_t u : code_points) {
      bytes.push_back(static_cast<unsigned char>(u & 0xFF));
      bytes.push_back(static_cast<unsigned char>(u >> 8));
    }
    bytes.push_back(0xFF);
    bytes.push_back(0xFF);
  };
  for (int glyph = 0; glyph < 256; ++glyph) {
    if (glyph == 7)
      entry({U'Ж'});
    else if (glyph == 9)
      entry({U'▶'});
    else if (glyph == 65)
      entry({U'A'});
    else
      entry({});
  }
  std::string error;
  const auto font = host::font_from_psf(bytes, error);
  ASSERT_TRUE(font) << error;
  EXPECT_EQ(font->glyph(0x86)[0], 7);  // Ж
  EXPECT_EQ(font->glyph(0x10)[5], 9);  // ►
  EXPECT_EQ(font->glyph('A')[15], 65);
  EXPECT_TRUE(blank(*font, 'B'));
}

}  // namespace
