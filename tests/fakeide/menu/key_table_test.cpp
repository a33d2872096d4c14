// The key table image, the matching of key sequences to commands, the translation of commands into
// actions, and the hot-letter fold.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fakeide/menu/hot_letters.h"
#include "fakeide/menu/key_matcher.h"
#include "fakeide/menu/translation.h"
#include "menu_rig.h"

namespace {

using namespace menu_rig;
using fakeide::menu::Action;
using fakeide::menu::Command;
using fakeide::menu::Fit;

struct TableMatchExpectation {
  Fit fit;
  std::uint8_t command;
};

TEST(KeyTable, LiesBehindItsMarkerInNinetyBytes) {
  const auto& image = fakeide::menu::menu_key_map;
  ASSERT_EQ(image.size(), 17u + 90u);
  EXPECT_EQ(image[0], 16);
  EXPECT_EQ(std::string(image.begin() + 1, image.begin() + 17), "pulldown key map");
  EXPECT_EQ(fakeide::menu::menu_key_table.data(), image.data() + 17);
  // Twenty entries and the terminator fill 73 bytes; the rest of the area is zero.
  EXPECT_EQ(image[17 + 72], 0);
  EXPECT_EQ(fakeide::menu::key_table_used_bytes(fakeide::menu::menu_key_table), 73u);
  EXPECT_TRUE(std::all_of(image.begin() + 17 + 73, image.end(), [](std::uint8_t b) { return b == 0; }));
}

// The default table as the keys a user presses: a key without a character by its scan code, a control
// key by its code. Nothing here is read from the table itself.
struct DefaultRow {
  const char* key;
  std::vector<std::uint8_t> sequence;
  Command command;
};

std::vector<std::uint8_t> extended(std::uint8_t scan_code) {
  return {0x00, scan_code};
}

const std::vector<DefaultRow> default_rows = {
    {"Up", extended(0x48), Command::up},
    {"Down", extended(0x50), Command::down},
    {"Left", extended(0x4B), Command::left},
    {"Right", extended(0x4D), Command::right},
    {"F1", extended(0x3B), Command::help},
    {"Home", extended(0x47), Command::first_item},
    {"End", extended(0x4F), Command::last_item},
    {"Ctrl-E", {'E' - 0x40}, Command::up},
    {"Ctrl-W", {'W' - 0x40}, Command::up},
    {"Ctrl-X", {'X' - 0x40}, Command::down},
    {"Ctrl-Z", {'Z' - 0x40}, Command::down},
    {"Ctrl-S", {'S' - 0x40}, Command::left},
    {"Ctrl-D", {'D' - 0x40}, Command::right},
    {"Esc", {0x1B}, Command::escape},
    {"Enter", {'\r'}, Command::enter},
    {"Ctrl-Q Ctrl-R", {'Q' - 0x40, 'R' - 0x40}, Command::first_item},
    {"Ctrl-Q Ctrl-C", {'Q' - 0x40, 'C' - 0x40}, Command::last_item},
    {"pointer select", extended(0xEF), Command::pointer_select},
    {"pointer escape", extended(0xEE), Command::escape},
    {"pointer help", extended(0xED), Command::help},
};

// What the matcher must answer for a sequence, worked out from the rows above alone.
TableMatchExpectation expected_match(const std::vector<std::uint8_t>& sequence) {
  for (const DefaultRow& row : default_rows)
    if (row.sequence == sequence) return {Fit::full, static_cast<std::uint8_t>(row.command)};
  for (const DefaultRow& row : default_rows)
    if (row.sequence.size() > sequence.size() &&
        std::equal(sequence.begin(), sequence.end(), row.sequence.begin()))
      return {Fit::partial, 0};
  return {Fit::none, 0};
}

void expect_matcher_agrees(const std::vector<std::uint8_t>& sequence) {
  const auto want = expected_match(sequence);
  const auto got = fakeide::menu::match_sequence(fakeide::menu::menu_key_table, sequence);
  ASSERT_EQ(got.fit, want.fit) << ::testing::PrintToString(sequence);
  ASSERT_EQ(got.command, want.command) << ::testing::PrintToString(sequence);
}

// Every sequence of one and two bytes, and every row followed by any third byte: the table holds the
// twenty rows, no other entry, and none of its rows hides another.
TEST(KeyTable, AnswersEverySequenceAsTheDefaultRowsSay) {
  for (int first = 0; first < 256; ++first) {
    expect_matcher_agrees({static_cast<std::uint8_t>(first)});
    for (int second = 0; second < 256; ++second)
      expect_matcher_agrees({static_cast<std::uint8_t>(first), static_cast<std::uint8_t>(second)});
  }
  for (const DefaultRow& row : default_rows)
    for (int next = 0; next < 256; ++next) {
      std::vector<std::uint8_t> longer = row.sequence;
      longer.push_back(static_cast<std::uint8_t>(next));
      expect_matcher_agrees(longer);
    }
}

struct MatchCase {
  const char* name;
  std::vector<std::uint8_t> sequence;
  Fit fit;
  std::uint8_t command;
};

const std::vector<MatchCase> match_cases = {
    {"up", {0x00, 0x48}, Fit::full, 2},
    {"end", {0x00, 0x4F}, Fit::full, 12},
    {"lone_zero_waits", {0x00}, Fit::partial, 0},
    {"lone_ctrl_q_waits", {0x11}, Fit::partial, 0},
    {"ctrl_q_ctrl_r", {0x11, 0x12}, Fit::full, 11},
    {"ctrl_q_ctrl_c", {0x11, 0x03}, Fit::full, 12},
    {"ctrl_q_ctrl_x", {0x11, 0x18}, Fit::none, 0},
    {"longer_than_every_entry", {0x00, 0x48, 0x00}, Fit::none, 0},
    {"pointer_select", {0x00, 0xEF}, Fit::full, 13},
    {"pointer_escape", {0x00, 0xEE}, Fit::full, 8},
    {"pointer_help", {0x00, 0xED}, Fit::full, 10},
    {"esc", {0x1B}, Fit::full, 8},
    {"letter", {'x'}, Fit::none, 0},
};

class Matching : public ::testing::TestWithParam<MatchCase> {};

TEST_P(Matching, FindsTheFirstFittingEntry) {
  const MatchCase& c = GetParam();
  const auto match = fakeide::menu::match_sequence(fakeide::menu::menu_key_table, c.sequence);
  EXPECT_EQ(match.fit, c.fit);
  EXPECT_EQ(match.command, c.command);
}

INSTANTIATE_TEST_SUITE_P(Menu, Matching, ::testing::ValuesIn(match_cases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(Matching, ReadsTablesInOrderAndStopsAtTheEndOfTheArea) {
  // Two entries for the same key: the first wins. An entry of no key bytes fits nothing.
  const std::vector<std::uint8_t> doubled = {1, 9, 2, 'a', 4, 2, 'a', 5, 0};
  EXPECT_EQ(fakeide::menu::match_sequence(doubled, std::vector<std::uint8_t>{'a'}).command, 4);
  // An entry whose length runs past the area is not read beyond it.
  const std::vector<std::uint8_t> truncated = {2, 'a', 4, 200, 'b', 'c'};
  EXPECT_EQ(fakeide::menu::match_sequence(truncated, std::vector<std::uint8_t>{'b'}).fit, Fit::none);
  EXPECT_EQ(fakeide::menu::match_sequence(truncated, std::vector<std::uint8_t>{'a'}).command, 4);
  // A table without terminator ends with its area.
  const std::vector<std::uint8_t> unterminated = {2, 'a', 4};
  EXPECT_EQ(fakeide::menu::match_sequence(unterminated, std::vector<std::uint8_t>{'z'}).fit, Fit::none);
}

struct CommandCase {
  const char* name;
  std::vector<Keystroke> keys;
  Command command;
  std::size_t consumed;
};

const std::vector<CommandCase> command_cases = {
    {"up", {key::up}, Command::up, 1},
    {"down", {key::down}, Command::down, 1},
    {"left", {key::left}, Command::left, 1},
    {"right", {key::right}, Command::right, 1},
    {"f1", {key::f1}, Command::help, 1},
    {"home", {key::home}, Command::first_item, 1},
    {"end", {key::end}, Command::last_item, 1},
    {"ctrl_e", {key::ctrl_e}, Command::up, 1},
    {"ctrl_w", {key::ctrl_w}, Command::up, 1},
    {"ctrl_x", {key::ctrl_x}, Command::down, 1},
    {"ctrl_z", {key::ctrl_z}, Command::down, 1},
    {"ctrl_s", {key::ctrl_s}, Command::left, 1},
    {"ctrl_d", {key::ctrl_d}, Command::right, 1},
    {"esc", {key::esc}, Command::escape, 1},
    {"enter", {key::enter}, Command::enter, 1},
    {"ctrl_q_r", {key::ctrl_q, key::ch('r')}, Command::first_item, 2},
    {"ctrl_q_R", {key::ctrl_q, key::ch('R')}, Command::first_item, 2},
    {"ctrl_q_ctrl_r", {key::ctrl_q, key::ctrl_r}, Command::first_item, 2},
    {"ctrl_q_c", {key::ctrl_q, key::ch('c')}, Command::last_item, 2},
    {"ctrl_q_C", {key::ctrl_q, key::ch('C')}, Command::last_item, 2},
    {"ctrl_q_ctrl_c", {key::ctrl_q, key::ctrl_c}, Command::last_item, 2},
    {"ctrl_q_x_spends_both", {key::ctrl_q, key::ch('x')}, Command::none, 2},
    {"ctrl_q_f2_spends_both", {key::ctrl_q, key::f2}, Command::none, 2},
    {"ctrl_q_ctrl_q_spends_both", {key::ctrl_q, key::ctrl_q}, Command::none, 2},
    {"ctrl_q_home_spends_both", {key::ctrl_q, key::home}, Command::none, 2},
    {"lone_x", {key::ch('x')}, Command::plain, 1},
    {"blank", {key::ch(' ')}, Command::plain, 1},
    {"cyrillic_letter", {key::ch(0x8D)}, Command::plain, 1},
    {"del", {key::del}, Command::none, 1},
    {"tab", {key::tab}, Command::none, 1},
    {"backspace", {key::backspace}, Command::none, 1},
    {"f2", {key::f2}, Command::none, 1},
    {"ctrl_break", {key::ctrl_break}, Command::none, 1},
};

class Commands : public ::testing::TestWithParam<CommandCase> {};

TEST_P(Commands, ComeFromKeySequences) {
  const CommandCase& c = GetParam();
  MenuRig r;
  for (const Keystroke& k : c.keys) r.machine.keyboard.push(k);
  r.machine.keyboard.push(key::ch('#'));  // must stay unread
  const auto read = fakeide::menu::read_command(r.con, fakeide::menu::menu_key_table);
  EXPECT_EQ(read.command, c.command);
  EXPECT_EQ(read.last, c.keys[c.consumed - 1]);
  EXPECT_EQ(r.machine.keyboard.size(), c.keys.size() + 1 - c.consumed);
}

INSTANTIATE_TEST_SUITE_P(Menu, Commands, ::testing::ValuesIn(command_cases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(Commands, FollowingKeysConvertToControlCodes) {
  EXPECT_EQ(fakeide::menu::convert_following_key('r'), 0x12);
  EXPECT_EQ(fakeide::menu::convert_following_key('R'), 0x12);
  EXPECT_EQ(fakeide::menu::convert_following_key(0x12), 0x12);
  EXPECT_EQ(fakeide::menu::convert_following_key('@'), '@');
  EXPECT_EQ(fakeide::menu::convert_following_key('['), 0x1B);
  EXPECT_EQ(fakeide::menu::convert_following_key('_'), 0x1F);
  EXPECT_EQ(fakeide::menu::convert_following_key('`'), '`');
  EXPECT_EQ(fakeide::menu::convert_following_key('{'), '{');
  EXPECT_EQ(fakeide::menu::convert_following_key(0x8D), 0x8D);
}

TEST(Commands, ASequenceStopsAtTwelveKeyBytes) {
  // Patched tables whose only entry is longer than a sequence can hold: "a" then twelve Ctrl-A (a typed
  // a converts to 01h after the first key), and "a" then thirteen zeros.
  std::vector<std::uint8_t> letters = {14, 'a'};
  letters.insert(letters.end(), 12, 0x01);
  letters.insert(letters.end(), {7, 0});
  MenuRig r;
  for (int i = 0; i < 14; ++i) r.machine.keyboard.push(key::ch('a'));
  EXPECT_EQ(fakeide::menu::read_command(r.con, letters).command, Command::none);
  EXPECT_EQ(r.machine.keyboard.size(), 2u);  // twelve read, and the sequence gave up

  // A key without a character needs two bytes; with eleven held it no longer fits.
  std::vector<std::uint8_t> zeros = {15, 'a'};
  zeros.insert(zeros.end(), 13, 0x00);
  zeros.insert(zeros.end(), {7, 0});
  MenuRig z;
  z.machine.keyboard.push(key::ch('a'));
  for (int i = 0; i < 7; ++i) z.machine.keyboard.push(key::ctrl_break);
  EXPECT_EQ(fakeide::menu::read_command(z.con, zeros).command, Command::none);
  EXPECT_EQ(z.machine.keyboard.size(), 1u);  // "a", five to fill eleven bytes, and the one that did not fit
}

struct TranslationCase {
  const char* name;
  std::uint8_t command;
  fakeide::menu::Situation situation;
  Action action;
};

// A bar (horizontal, no parent), a pull-down under it, one under a pull-down, and a row under a pull-down.
constexpr fakeide::menu::Situation bar{true, false, false, false}, bar_sub{true, true, false, false},
    under_bar{false, false, true, true}, under_bar_sub{false, true, true, true},
    under_pull_down{false, false, true, false}, under_pull_down_sub{false, true, true, false},
    row{true, false, true, false}, row_sub{true, true, true, false};

const std::vector<TranslationCase> translation_cases = {
    {"bar_up_opens", 2, bar_sub, Action::select},
    {"bar_up_without_sub", 2, bar, Action::nothing},
    {"bar_down_opens", 3, bar_sub, Action::select},
    {"bar_left", 6, bar, Action::previous},
    {"bar_right", 7, bar_sub, Action::next},
    {"pull_down_up", 2, under_bar_sub, Action::previous},
    {"pull_down_down", 3, under_bar, Action::next},
    {"pull_down_left_steps_along_the_bar", 6, under_bar_sub, Action::parent_previous},
    {"pull_down_right_steps_along_the_bar", 7, under_bar, Action::parent_next},
    {"nested_left_opens", 6, under_pull_down_sub, Action::select},
    {"nested_right_opens", 7, under_pull_down_sub, Action::select},
    {"nested_right_without_sub", 7, under_pull_down, Action::nothing},
    {"row_up_steps_the_pull_down", 2, row, Action::parent_previous},
    {"row_down_steps_the_pull_down", 3, row, Action::parent_next},
    {"row_up_opens_its_own", 2, row_sub, Action::select},
    {"row_left", 6, row, Action::previous},
    {"escape", 8, under_bar, Action::back},
    {"enter", 9, row, Action::select},
    {"help", 10, bar, Action::ask_help},
    {"first", 11, row, Action::first},
    {"last", 12, under_bar, Action::last},
    {"none", 0, bar, Action::nothing},
    {"pointer", 13, bar, Action::pointer},
    {"four_finishes", 4, under_bar, Action::finish},
    {"five_finishes", 5, bar, Action::finish},
    {"fourteen_finishes", 14, row, Action::finish},
    {"ff_finishes", 255, row, Action::finish},
};

class Translating : public ::testing::TestWithParam<TranslationCase> {};

TEST_P(Translating, GivesTheActionForTheLevel) {
  const TranslationCase& c = GetParam();
  EXPECT_EQ(fakeide::menu::translate(static_cast<Command>(c.command), c.situation), c.action);
}

INSTANTIATE_TEST_SUITE_P(Menu, Translating, ::testing::ValuesIn(translation_cases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(HotLetters, FoldAgreesWithTheUpperCaseOfCodePage866Letters) {
  // Every byte outside a-z and 81h-A7h folds to itself.
  for (int c = 0; c < 256; ++c) {
    const auto byte = static_cast<std::uint8_t>(c);
    if ((c >= 'a' && c <= 'z') || (c >= 0x81 && c <= 0xA7)) continue;
    EXPECT_EQ(fakeide::menu::fold_hot_letter(byte), byte) << c;
  }
  for (int c = 'a'; c <= 'z'; ++c)
    EXPECT_EQ(fakeide::menu::fold_hot_letter(static_cast<std::uint8_t>(c)), c - 32);
  EXPECT_EQ(fakeide::menu::fold_hot_letter(0x8D), 'I');   // Н
  EXPECT_EQ(fakeide::menu::fold_hot_letter(0xA0), 'A');   // а
  EXPECT_EQ(fakeide::menu::fold_hot_letter(0x80), 0x80);  // А
  EXPECT_EQ(fakeide::menu::fold_hot_letter(0x87), 0x80);  // З
  EXPECT_EQ(fakeide::menu::fold_hot_letter(0xA4), 0xA5);  // д
  EXPECT_EQ(fakeide::menu::fold_hot_letter(0xAD), 0xAD);  // н
}

}  // namespace
