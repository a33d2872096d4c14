/*
 * Feeds ascii_gag keys queued beforehand and inspects the screens the rig stores in at_key_waits,
 * one for each wait for a key, the last being the wait for Enter. The parameterised cases look at
 * how keys are echoed in the input field; the other test looks at the box, at what is left after
 * it closes, and at the cursor.
 */
#include "fakeide/gags/ascii_gag.h"

#include <gtest/gtest.h>

#include "tests/fakeide/gags/gag_rig.h"

namespace {

using namespace gag_test;

// The input field of row 11, columns 50 to 76, as it stands when Enter is awaited.
struct AsciiCase {
  const char* name;
  std::vector<Keystroke> keys;  // before Enter
  std::string field;            // 27 characters
};

std::vector<Keystroke> typed(std::string_view text) {
  std::vector<Keystroke> keys;
  for (char c : text) keys.push_back(key(c));
  return keys;
}

// Fills up with spaces to the width of the field; resize would also cut a longer text.
std::string padded(std::string text) {
  text.resize(27, ' ');
  return text;
}

// In the third case R and then S overwrite the last cell, so 29 keys end in "OPS". An arrow key
// takes two cells, a zero byte and its scan code, 48h (H) or 4Dh (M); the explicit length 4 keeps
// those zeros in the string.
const AsciiCase ascii_cases[] = {
    {"FirstKeyInColumn50", typed("6"), padded("6")},
    {"TwentySevenKeysFillTheField", typed("0123456789ABCDEFGHIJKLMNOPQ"), "0123456789ABCDEFGHIJKLMNOPQ"},
    {"LaterKeysOverwriteColumn76", typed("0123456789ABCDEFGHIJKLMNOPQRS"), "0123456789ABCDEFGHIJKLMNOPS"},
    {"KeysWithoutACharacter", {key_up, key_right}, padded(std::string("\0H\0M", 4))},
};

void PrintTo(const AsciiCase& c, std::ostream* os) {
  *os << c.name;
}

class AsciiEcho : public ::testing::TestWithParam<AsciiCase> {};

TEST_P(AsciiEcho, WritesEachKeyOneColumnFurther) {
  const AsciiCase& c = GetParam();
  Rig rig;
  for (Keystroke k : c.keys) rig.type(k);
  rig.type(key_enter);

  fakeide::ascii_gag(rig.con);

  // One wait per key plus one for Enter: the second byte of an arrow key is echoed without a wait
  // of its own.
  ASSERT_EQ(rig.at_key_waits.size(), c.keys.size() + 1);
  const Screen& s = rig.at_key_waits.back();
  for (int i = 0; i < 27; ++i)
    EXPECT_EQ(s.character(50 + i, 11), static_cast<std::uint8_t>(c.field[static_cast<std::size_t>(i)]))
        << "column " << 50 + i;
  EXPECT_TRUE(s.attributes_are(50, 11, 76, 11, 0x1E));
  // The border right of the field must survive even when more than 27 keys are typed.
  EXPECT_EQ(s.text(77, 11, 1), "│");
  EXPECT_EQ(s.attribute(77, 11), 0x70);
}

INSTANTIATE_TEST_SUITE_P(Keys, AsciiEcho, ::testing::ValuesIn(ascii_cases),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

TEST(AsciiGag, AsksAndClosesOnEnterKeepingTheCursorAsItWas) {
  for (bool visible : {false, true}) {
    Rig rig;
    rig.fill_screen();
    if (visible)
      rig.con.show_cursor();
    else
      rig.con.hide_cursor();
    const Screen before = rig.screen();
    // The x behind Enter must stay unread; keys_left() confirms that at the end.
    rig.type({key_enter, key('x')});

    fakeide::ascii_gag(rig.con);

    ASSERT_EQ(rig.at_key_waits.size(), 1u);
    const Screen& asking = rig.at_key_waits[0];
    EXPECT_EQ(asking.text(6, 10, 2), "┌─");
    EXPECT_EQ(asking.text(76, 12, 2), "─┘");
    EXPECT_EQ(asking.text(7, 11, 13), "  А ПОЧЕМУ ? ");
    EXPECT_TRUE(asking.attributes_are(7, 11, 19, 11, 0x7C));
    EXPECT_EQ(asking.text(20, 11, 30), " Введите ответ в кодах ASCII: ");
    EXPECT_TRUE(asking.attributes_are(20, 11, 49, 11, 0x70));
    EXPECT_TRUE(asking.blank(50, 11, 76, 11, 0x1E));
    EXPECT_TRUE(asking.attributes_are(6, 10, 77, 10, 0x70));
    EXPECT_EQ(std::pair(asking.cursor_column, asking.cursor_row), std::pair(50, 11));
    EXPECT_EQ(asking.cursor_visible, visible);

    const Screen after = rig.screen();
    // The box's area is blanked in 17h, not put back as it was, so only the cells around it are
    // compared with before.
    EXPECT_TRUE(after.blank(6, 10, 77, 12, 0x17));
    EXPECT_TRUE(after.same_outside(before, 6, 10, 77, 12));
    EXPECT_EQ(after.cursor_visible, visible);
    EXPECT_EQ(rig.keys_left(), 1u);
  }
}

}  // namespace
