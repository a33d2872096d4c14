/*
 * Types keys into the gag's input field and checks the echo, the refusal that follows Enter, the
 * cleared box and the untouched PATH. As in the other gag tests, the keys are queued first, the
 * gag runs to its end, and the screens recorded at its key waits are examined afterwards. One more
 * key after Enter is needed to dismiss the refusal.
 */
#include "fakeide/gags/set_path_gag.h"

#include <gtest/gtest.h>

#include "tests/fakeide/gags/gag_rig.h"

namespace {

using namespace gag_test;

std::vector<Keystroke> letters(std::string_view text) {
  std::vector<Keystroke> keys;
  for (char c : text) keys.push_back(key(c));
  return keys;
}

// The input field of row 12, columns 35 to 64, as it stands when Enter is awaited.
struct EchoCase {
  const char* name;
  std::vector<Keystroke> keys;  // before Enter
  std::string field;            // the 30 characters of the field, blanks where nothing was echoed
  int echoed;                   // cells written from the left, black on brown; the rest stay 6Eh
};

// Cuts a longer text to 30 as well, so a case with more keys has to spell out its field itself.
std::string padded(std::string text) {
  text.resize(30, ' ');
  return text;
}

// The write position stops at column 64. With 35 keys the first 29 fill columns 35 to 63, then 3,
// 4, 5, 6, 7 and 8 land on column 64 one after another and 8 remains. The arrows take two cells
// each, so four keys echo eight; the explicit length 8 keeps the zero bytes, which would otherwise
// end the string.
const EchoCase echo_cases[] = {
    {"FirstKeyInColumn35", letters("a"), padded("a"), 1},
    {"ThirtyKeysFillTheField", letters("abcdefghijklmnopqrstuvwxyz0123"), "abcdefghijklmnopqrstuvwxyz0123",
     30},
    {"LaterKeysStayInColumn64", letters("abcdefghijklmnopqrstuvwxyz012345678"),
     "abcdefghijklmnopqrstuvwxyz0128", 30},
    // A key without a character: its zero byte, then its scan code as a character.
    {"KeysWithoutACharacter",
     {key_up, key_down, key_left, key_right},
     padded(std::string("\0H\0P\0K\0M", 8)),
     8},
};

void PrintTo(const EchoCase& c, std::ostream* os) {
  *os << c.name;
}

class SetPathEcho : public ::testing::TestWithParam<EchoCase> {};

TEST_P(SetPathEcho, WritesEachKeyOneColumnFurther) {
  const EchoCase& c = GetParam();
  Rig rig;
  for (Keystroke k : c.keys) rig.type(k);
  rig.type({key_enter, key('x')});

  fakeide::set_path_gag(rig.con);

  // One wait for each key of the case, one for Enter and one for the key that closes the refusal.
  ASSERT_EQ(rig.at_key_waits.size(), c.keys.size() + 2);
  // Index keys.size() is the wait Enter answers: all echoes are done and the refusal has not yet
  // replaced them.
  const Screen& s = rig.at_key_waits[c.keys.size()];
  for (int i = 0; i < 30; ++i) {
    EXPECT_EQ(s.character(35 + i, 12), static_cast<std::uint8_t>(c.field[static_cast<std::size_t>(i)]))
        << "column " << 35 + i;
    EXPECT_EQ(s.attribute(35 + i, 12), i < c.echoed ? 0x60 : 0x6E) << "column " << 35 + i;
  }
  EXPECT_EQ(s.text(20, 12, 15), "Укажите путь : ");
  // The frame beside the field must survive even the case with 35 keys.
  EXPECT_EQ(s.text(65, 12, 1), "│");
  EXPECT_TRUE(s.cursor_visible);
}

INSTANTIATE_TEST_SUITE_P(Keys, SetPathEcho, ::testing::ValuesIn(echo_cases),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

TEST(SetPathGag, EnterFirstBringsTheRefusalAndTheBoxGoes) {
  Rig rig;
  rig.fill_screen();
  const Screen before = rig.screen();
  rig.type({key_enter, key('x'), key('y')});

  fakeide::set_path_gag(rig.con);

  ASSERT_EQ(rig.at_key_waits.size(), 2u);
  const Screen& asking = rig.at_key_waits[0];
  EXPECT_EQ(asking.text(19, 11, 47), "┌─────────────────────────────────────────────┐");
  EXPECT_EQ(asking.text(19, 13, 47), "└─────────────────────────────────────────────┘");
  EXPECT_EQ(asking.text(19, 12, 16), "│Укажите путь : ");
  EXPECT_TRUE(asking.attributes_are(19, 11, 65, 11, 0x70));
  EXPECT_TRUE(asking.attributes_are(19, 12, 34, 12, 0x70));
  EXPECT_TRUE(asking.blank(35, 12, 64, 12, 0x6E));
  EXPECT_EQ(asking.text(65, 12, 1), "│");
  EXPECT_TRUE(asking.cursor_visible);
  // The cursor waits on the first cell of the field, where the first key will be echoed.
  EXPECT_EQ(std::pair(asking.cursor_column, asking.cursor_row), std::pair(35, 12));
  EXPECT_TRUE(asking.same_outside(before, 19, 11, 65, 13));

  // The carriage return only moved the cursor; the refusal covers the prompt and the field.
  const Screen& refusal = rig.at_key_waits[1];
  EXPECT_EQ(refusal.text(19, 12, 47), "│ Нет, товарищ... Мы пойдем другим путем !!!  │");
  EXPECT_TRUE(refusal.attributes_are(20, 12, 64, 12, 0x74));
  EXPECT_FALSE(refusal.cursor_visible);

  const Screen after = rig.screen();
  EXPECT_TRUE(after.blank(19, 11, 65, 13, 0x17));
  EXPECT_TRUE(after.same_outside(before, 19, 11, 65, 13));
  EXPECT_FALSE(after.cursor_visible);
  // The x closed the refusal; y is left, so the gag takes exactly one key after Enter.
  EXPECT_EQ(rig.keys_left(), 1u);
}

TEST(SetPathGag, LeavesPathAlone) {
  // A fixed value makes the comparison independent of the environment the tests run in.
  ScopedEnv path("PATH", "/bin:/usr/bin");
  Rig rig;
  for (Keystroke k : letters("C:\\DOS")) rig.type(k);
  rig.type({key_enter, key('x')});

  fakeide::set_path_gag(rig.con);

  EXPECT_STREQ(::getenv("PATH"), "/bin:/usr/bin");
}

}  // namespace
