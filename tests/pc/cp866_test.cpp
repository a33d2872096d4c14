/*
 * Checks the code page table in both directions, the literal that converts at compile time, and
 * the UTF-8 decoder. The two halves of the table need different references: iconv serves for the
 * upper one, but it turns the low codes into control characters, so their pictures are spelled out
 * here.
 */
#include "pc/cp866.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

using pc::operator""_cp866;

std::string utf8_of(char32_t c) {
  std::string s;
  pc::append_utf8(s, c);
  return s;
}

// The upper half of the code page against iconv's own table.
TEST(Cp866, UpperHalfMatchesIconv) {
  std::string bytes;
  for (int i = 0x80; i < 0x100; ++i) bytes += static_cast<char>(i);
  // mkstemp writes the chosen name over the X's, so this has to be a writable array and not a
  // pointer to a literal.
  char path[] = "/tmp/cp866_XXXXXX";
  const int fd = ::mkstemp(path);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
  const std::string command = std::string("iconv -f CP866 -t UTF-8 ") + path;
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string converted;
  char buffer[4096];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) converted.append(buffer, got);
  // pclose gives the exit status of the shell, so a missing or failing iconv stops the test here
  // and not as a puzzling difference in the text.
  ASSERT_EQ(::pclose(pipe), 0) << "iconv is part of libc-bin";
  ::unlink(path);

  std::string ours;
  for (int i = 0x80; i < 0x100; ++i) ours += utf8_of(pc::cp866_unicode[static_cast<std::size_t>(i)]);
  EXPECT_EQ(ours, converted);
}

TEST(Cp866, LowerHalfShowsThePicturesOfThePc) {
  const std::u32string pictures =
      U" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼ !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`"
      U"abcdefghijklmnopqrstuvwxyz{|}~⌂";
  // Guards the indexing below and catches a picture lost or doubled in the literal.
  ASSERT_EQ(pictures.size(), 128u);
  for (std::size_t i = 0; i < 128; ++i) EXPECT_EQ(pc::cp866_unicode[i], pictures[i]) << i;
}

TEST(Cp866, EveryByteComesBackFromItsCharacter) {
  // Starts at 1 because byte 0 shows the same blank as byte 32, and one character can come back as
  // just one byte.
  for (int i = 1; i < 256; ++i) {
    const auto back = pc::cp866_from_unicode(pc::cp866_unicode[static_cast<std::size_t>(i)]);
    ASSERT_TRUE(back) << i;
    EXPECT_EQ(*back, i);
  }
  EXPECT_EQ(pc::cp866_from_unicode(U'€'), std::nullopt);
}

TEST(Cp866, LiteralsConvertAtCompileTime) {
  constexpr auto text = "Да !  ║ №"_cp866;
  // Nine characters give nine bytes, though the UTF-8 source takes fifteen: two for each Cyrillic
  // letter, three each for the frame and the number sign.
  static_assert(text.size() == 9);
  EXPECT_EQ(text.view(), std::string_view("\x84\xa0 !  \xba \xfc"));
  static_assert(""_cp866.size() == 0);
}

// A length of 0 marks a row that must be refused. Truncated then tells input that more bytes could
// complete, such as D0 alone, from input that is already wrong, such as D0 41, where 41 cannot
// continue a character. For a good row, D0 96 gives 10h x 64 + 16h = 416h, the letter Ж.
TEST(Utf8, DecodesAndRejects) {
  struct Case {
    std::string_view bytes;
    char32_t character;
    std::size_t length;
    bool truncated;
  };
  const Case cases[] = {
      {"A", U'A', 1, false},
      {"\xd0\x96", U'Ж', 2, false},
      {"\xe2\x95\x90", U'═', 3, false},
      {"\xf0\x9f\x98\x80", U'\U0001F600', 4, false},
      {"\xd0", 0, 0, true},
      {"\xe2\x95", 0, 0, true},
      {"\xc0\x80", 0, 0, false},      // overlong
      {"\xed\xa0\x80", 0, 0, false},  // surrogate
      {"\x80", 0, 0, false},
      {"\xd0\x41", 0, 0, false},
  };
  for (const Case& c : cases) {
    bool truncated = false;
    const auto decoded = pc::decode_utf8(c.bytes, &truncated);
    EXPECT_EQ(truncated, c.truncated);
    if (c.length == 0) {
      EXPECT_FALSE(decoded);
    } else {
      ASSERT_TRUE(decoded);
      EXPECT_EQ(decoded->character, c.character);
      EXPECT_EQ(decoded->length, c.length);
    }
  }
}

}  // namespace
