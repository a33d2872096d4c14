// menu_choose on a small IDE-like menu: key scripts and the level, item and result they end on; what
// stays on the screen between calls; the cursor; select keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "menu_rig.h"

namespace {

using namespace menu_rig;
using pc::operator""_cp866;

// What a finished call must return: the key of the item it ended on, and the code of the key that
// ended it, 27 for Esc and 13 for Enter. Picking an item by its hot letter also reports 13.
struct Ended {
  std::int32_t key;
  std::uint8_t last_key;
};

struct NavCase {
  const char* name;
  std::vector<Keystroke> keys;
  std::optional<Ended> ended;  // none: the call still waits for a key when the script runs out
  const char* level;
  std::string item;
  // Levels on the stack, the bar included: 1 is the bar alone, 2 an open pull-down.
  std::size_t depth;
};

using namespace key;
const Keystroke e = ch('e'), i_key = ch('i');
// Converted once, outside the table: clang 14 crashes on the literal inside the table's initializer.
constexpr auto novyi_item = "Новый"_cp866;

// Each script starts on a new menu with File current on the bar, followed by Edit, Run and Tools.
// In row_enter, Enter opens File on Open, Down goes to Drive, Enter opens its row on A, Right
// moves to B, and the last Enter ends the call with key 21 at depth 3. In
// a_pull_down_reopens_on_its_item, two Downs reach Save; the pull-down is then left to the right
// and to the left, and Save is still current on the return.
const std::vector<NavCase> nav_cases = {
    {"esc_on_bar", {esc}, Ended{1, 27}, "bar", "File", 1},
    {"enter_opens_the_pull_down", {enter}, {}, "file", "Open", 2},
    {"down_opens_the_pull_down", {down}, {}, "file", "Open", 2},
    {"up_opens_the_pull_down", {up}, {}, "file", "Open", 2},
    {"ctrl_x_opens_the_pull_down", {ctrl_x}, {}, "file", "Open", 2},
    {"esc_closes_only_the_pull_down", {enter, esc}, {}, "bar", "File", 1},
    {"second_esc_ends", {enter, esc, esc}, Ended{1, 27}, "bar", "File", 1},
    {"up_on_the_first_wraps_to_the_last", {enter, up}, {}, "file", "Nothing", 2},
    {"down_on_the_last_wraps_to_the_first", {enter, up, down}, {}, "file", "Open", 2},
    {"down_follows_list_order_not_positions", {enter, down, down, down, down}, {}, "file", "Bat", 2},
    {"ctrl_e_and_ctrl_z", {enter, ctrl_e, ctrl_z, ctrl_z}, {}, "file", "Drive", 2},
    {"end", {enter, end}, {}, "file", "Nothing", 2},
    {"home", {enter, end, home}, {}, "file", "Open", 2},
    {"ctrl_q_c", {enter, ctrl_q, ch('c')}, {}, "file", "Nothing", 2},
    {"ctrl_q_r", {enter, end, ctrl_q, ch('R')}, {}, "file", "Open", 2},
    {"ctrl_q_s_spends_the_hot_letter", {enter, ctrl_q, ch('s')}, {}, "file", "Open", 2},
    {"bar_right", {right}, {}, "bar", "Edit", 1},
    {"bar_left_wraps", {left}, {}, "bar", "Tools", 1},
    {"bar_right_wraps", {right, right, right, right}, {}, "bar", "File", 1},
    {"bar_ctrl_d_ctrl_s", {ctrl_d, ctrl_d, ctrl_s}, {}, "bar", "Edit", 1},
    {"right_opens_the_next_pull_down", {enter, right}, {}, "edit", "Undo", 2},
    {"left_opens_the_previous_pull_down", {enter, left}, {}, "tools", "Clock", 2},
    {"right_onto_an_entry_without_pull_down", {down, right, right}, {}, "bar", "Run", 1},
    {"right_after_the_last_opens_the_first", {left, down, right}, {}, "file", "Open", 2},
    {"a_pull_down_reopens_on_its_item", {enter, down, down, right, left, left, right}, {}, "file", "Save", 2},
    {"nested_opens_on_enter", {e, enter}, {}, "undo", "Once", 3},
    {"nested_down", {e, enter, down}, {}, "undo", "Twice", 3},
    {"nested_right_opens_its_own", {e, enter, right}, {}, "deep", "Deeper", 4},
    {"nested_left_opens_its_own", {e, enter, left}, {}, "deep", "Deeper", 4},
    {"nested_right_without_sub_does_nothing", {e, enter, down, right, left}, {}, "undo", "Twice", 3},
    {"deep_esc_steps_back_one", {e, enter, right, esc}, {}, "undo", "Once", 3},
    {"row_opens", {enter, down, enter}, {}, "drive", " A ", 3},
    {"row_right", {enter, down, enter, right}, {}, "drive", " B ", 3},
    {"row_left_wraps", {enter, down, enter, left}, {}, "drive", " C ", 3},
    {"row_end_and_home", {enter, down, enter, end, home, end}, {}, "drive", " C ", 3},
    {"row_up_steps_back_and_opens", {enter, down, enter, up}, {}, "recent", "First", 3},
    {"row_down_steps_on", {enter, down, enter, down}, {}, "file", "Save", 2},
    {"row_esc", {enter, down, enter, esc}, {}, "file", "Drive", 2},
    {"row_enter", {enter, down, enter, right, enter}, Ended{21, 13}, "drive", " B ", 3},
    {"hot_e_opens_edit", {e}, {}, "edit", "Undo", 2},
    {"hot_capital_e_opens_edit", {ch('E')}, {}, "edit", "Undo", 2},
    {"hot_letter_without_sub_ends", {ch('r')}, Ended{3, 13}, "bar", "Run", 1},
    {"latin_i_reaches_cyrillic_en", {enter, i_key}, Ended{12, 13}, "file", novyi_item.str(), 2},
    {"latin_capital_i_reaches_cyrillic_en", {enter, ch('I')}, Ended{12, 13}, "file", novyi_item.str(), 2},
    {"cyrillic_capital_en_picks_nothing", {enter, ch(0x8D)}, {}, "file", "Open", 2},
    {"cyrillic_small_en_picks_nothing", {enter, ch(0xAD)}, {}, "file", "Open", 2},
    {"shared_hot_letter_first_in_list_order", {enter, ch('b')}, Ended{70, 13}, "file", "Bat", 2},
    {"hot_letter_opens_a_sub_menu", {enter, ch('d')}, {}, "drive", " A ", 3},
    {"hot_letter_key_0", {enter, ch('n')}, Ended{0, 13}, "file", "Nothing", 2},
    {"unknown_letter", {enter, ch('z')}, {}, "file", "Open", 2},
    {"f1_does_nothing", {enter, down, f1}, {}, "file", "Drive", 2},
    {"unknown_keys_do_nothing", {enter, down, tab, backspace, f2, ctrl_break, del}, {}, "file", "Drive", 2},
    {"enter_on_key_0_without_sub", {enter, end, enter}, Ended{0, 13}, "file", "Nothing", 2},
    {"enter_on_an_item", {enter, down, down, enter}, Ended{11, 13}, "file", "Save", 2},
    {"enter_on_a_bar_entry_without_sub", {right, right, enter}, Ended{3, 13}, "bar", "Run", 1},
    {"esc_on_bar_after_moving", {right, right, esc}, Ended{3, 27}, "bar", "Run", 1},
};

class Navigation : public ::testing::TestWithParam<NavCase> {};

TEST_P(Navigation, EndsOnTheLevelAndItemOfTheScript) {
  const NavCase& c = GetParam();
  MenuRig r;
  IdeMenu ide = build_ide_menu(r.engine);
  r.keys.assign(c.keys.begin(), c.keys.end());
  const auto outcome = r.choose(ide.menu);
  // A call whose script runs out while it waits returns no outcome, so both sides must agree on
  // whether there is one before the contents are compared.
  ASSERT_EQ(outcome.has_value(), c.ended.has_value());
  if (outcome) {
    EXPECT_EQ(outcome->key, c.ended->key);
    EXPECT_EQ(outcome->last_key, c.ended->last_key);
    // The call must end on the last key of the script, not earlier.
    EXPECT_TRUE(r.keys.empty());
  }
  SubMenu* level = ide.menu->current_level();
  // at() throws for a level name that is not in the map, so a misspelt case cannot pass by
  // comparing with a null entry.
  EXPECT_EQ(level, ide.box.at(c.level));
  // Fatal, because the next line reads through the pointer.
  ASSERT_NE(level->current_item, nullptr);
  EXPECT_EQ(level->current_item->text, c.item);
  EXPECT_EQ(ide.menu->level_stack.size(), c.depth);
  // Exactly the levels on the stack are on the screen.
  for (const auto& [name, sub] : ide.box) {
    const auto& stack = ide.menu->level_stack;
    const bool open = std::find(stack.begin(), stack.end(), sub) != stack.end();
    // Also holds after a finished call: choosing an item leaves its levels open, with their saved
    // cells still in place.
    EXPECT_EQ(sub->saved_screen.has_value(), open) << name;
    EXPECT_EQ(sub->saved_help_row.has_value(), open && sub->help_row != 0) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Menu, Navigation, ::testing::ValuesIn(nav_cases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(MenuChoose, TheFirstCallShowsTheBarWithItsFirstItemHighlighted) {
  MenuRig r;
  // A known background, so that cells next to the bar can be shown to be untouched.
  r.machine.screen.fill({'.', 0x07});
  IdeMenu ide = build_ide_menu(r.engine);
  EXPECT_FALSE(ide.menu->active);
  r.type({esc});
  ASSERT_TRUE(r.choose(ide.menu));
  EXPECT_TRUE(ide.menu->active);
  // Bar colours: body 70, selected 0F, hot 7C; the bar spans columns 2 to 77 of row 2.
  EXPECT_EQ(r.cell(1, 2), (pc::Cell{'.', 0x07}));
  EXPECT_EQ(r.cell(78, 2), (pc::Cell{'.', 0x07}));
  EXPECT_EQ(r.cell(2, 2), (pc::Cell{' ', 0x70}));
  EXPECT_EQ(r.cell(77, 2), (pc::Cell{' ', 0x70}));
  EXPECT_EQ(r.text(5, 2, 4), "File");
  // The selected colour covers the whole word, its hot letter included; the entries not selected
  // show theirs in 7C.
  for (int column = 5; column <= 8; ++column) EXPECT_EQ(r.cell(column, 2).attribute, 0x0F);
  EXPECT_EQ(r.cell(14, 2), (pc::Cell{'E', 0x7C}));
  EXPECT_EQ(r.cell(15, 2), (pc::Cell{'d', 0x70}));
  EXPECT_EQ(r.cell(22, 2), (pc::Cell{'R', 0x7C}));
  EXPECT_EQ(r.text(30, 2, 5), "Tools");
  EXPECT_EQ(r.cell(1, 3), (pc::Cell{'.', 0x07}));
}

TEST(MenuChoose, ClosingLevelsPutsBackTheScreenAndTheirHelpRow) {
  MenuRig r;
  r.fill_pattern();
  IdeMenu ide = build_ide_menu(r.engine);
  // Esc on the bar ends the call but leaves the bar drawn, with Edit highlighted. That picture is
  // the reference for everything below.
  r.type({right, esc});
  ASSERT_TRUE(r.choose(ide.menu));
  const auto bar_only = r.snapshot();
  // Four levels deep: bar, Edit, Undo, Deep, with the help row shared by the three pull-downs.
  r.type({enter, enter, right});
  // False means that the keys ran out, not that something failed. The menu keeps its open levels,
  // and the next call goes on from there.
  EXPECT_FALSE(r.choose(ide.menu));
  EXPECT_EQ(ide.menu->level_stack.size(), 4u);
  // Three Escs close Deep, Undo and Edit. A fourth would end the call from the bar.
  r.type({esc, esc, esc});
  EXPECT_FALSE(r.choose(ide.menu));
  EXPECT_EQ(r.snapshot(), bar_only);

  // Stepping from one pull-down to the next closes the first completely.
  r.type({enter});
  EXPECT_FALSE(r.choose(ide.menu));
  // Left closes Edit and opens File, Esc closes File, and Right brings the bar's highlight back to
  // Edit. Without that last step the snapshot would differ in the highlight alone.
  r.type({left, esc, right});
  EXPECT_FALSE(r.choose(ide.menu));
  EXPECT_EQ(ide.menu->current_level(), ide.box["bar"]);
  EXPECT_EQ(r.snapshot(), bar_only);
}

TEST(MenuChoose, AChosenItemStaysOpenAndIsRedrawnByTheNextCall) {
  MenuRig r;
  IdeMenu ide = build_ide_menu(r.engine);
  r.type({enter, down, down, enter});
  const auto first = r.choose(ide.menu);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->key, 11);
  // Taken after the call has returned, with the pull-down still open and Save highlighted.
  const auto chosen = r.snapshot();
  // A joke draws over the item and the help row.
  r.con.write_at("??????", 7, 6, 0x07);
  r.con.write_at("??????", 1, 1, 0x07);
  // F1 does nothing in the menu, so whatever is repaired on the screen was redrawn by the call
  // itself and not by moving the highlight.
  r.type({f1});
  EXPECT_FALSE(r.choose(ide.menu));
  EXPECT_EQ(r.snapshot(), chosen);
  EXPECT_EQ(ide.menu->current_level(), ide.box["file"]);
  // And the next keys carry on inside the open pull-down.
  r.type({up, enter});
  EXPECT_FALSE(r.choose(ide.menu));
  EXPECT_EQ(ide.menu->current_level(), ide.box["drive"]);
}

TEST(MenuChoose, EscRedrawsTheItemOfTheLevelItReturnsTo) {
  MenuRig r;
  IdeMenu ide = build_ide_menu(r.engine);
  // Ends on B in the row below Drive, three levels deep, and all three stay open.
  r.type({enter, down, enter, right, enter});
  const auto chosen = r.choose(ide.menu);
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->key, 21);
  // A joke draws over the pull-down's highlighted item, outside the row that is still open.
  r.con.write_at("??????", 6, 6, 0x07);
  // Closing the row puts back only the cells saved under it. The damage lies outside them, so it
  // goes only if Drive is drawn again as the current item.
  r.type({esc});
  EXPECT_FALSE(r.choose(ide.menu));
  EXPECT_EQ(ide.menu->current_level(), ide.box["file"]);
  EXPECT_EQ(r.text(6, 6, 6), " Drive");
  for (int column = 6; column <= 11; ++column) EXPECT_EQ(r.cell(column, 6).attribute, 0x4F);
  // The help row must be Drive's again, too.
  EXPECT_EQ(r.text(1, 1, 12), "Pick a drive");
}

TEST(MenuChoose, TheCursorIsHiddenWhileWaitingAndPutBackAfter) {
  MenuRig r;
  IdeMenu ide = build_ide_menu(r.engine);
  r.con.place_cursor(10, 12);
  // A shape unlike a plain default, so that restoring some standard cursor would not pass.
  r.machine.screen.cursor_shape = {11, 12};
  std::vector<bool> visible;
  // A copy of the Rig's own handler, which supplies the keys. It has to be taken before the
  // assignment below replaces it.
  auto feed = r.clock.on_idle;
  r.clock.on_idle = [&] {
    // Noted before the key is handed over, while the menu is really waiting.
    visible.push_back(r.machine.screen.cursor_visible());
    return feed();
  };
  r.type({enter, down, down, enter});
  ASSERT_TRUE(r.choose(ide.menu));
  EXPECT_EQ(visible, (std::vector<bool>{false, false, false, false}));  // once for each key
  EXPECT_EQ(r.con.cursor_state().column, 10);
  EXPECT_EQ(r.con.cursor_state().row, 12);
  EXPECT_EQ(r.machine.screen.cursor_shape, (pc::CursorShape{11, 12}));
  // Also when the machine switches off under a waiting call.
  r.type({down});
  EXPECT_FALSE(r.choose(ide.menu));
  EXPECT_EQ(r.con.cursor_state().column, 10);
  EXPECT_EQ(r.machine.screen.cursor_shape, (pc::CursorShape{11, 12}));
}

// Building pushes each new submenu on the level stack, and here nothing pops them. The first call
// has to start from the bar all the same.
TEST(MenuChoose, AFirstCallEmptiesWhatBuildingLeftOnTheStack) {
  MenuRig r;
  Menu* menu = r.engine.menu_new({}, {});
  r.engine.menu_submenu(2, 2, 0, Orientation::horizontal, fakeide::menu::no_frame, bar_colours, "");
  r.engine.menu_item("One", 1, 1, 5, "");
  // Opened while One is the latest item, so it hangs below that item and becomes the second level
  // on the stack.
  r.engine.menu_submenu(2, 3, 0, Orientation::vertical, single_frame, box_colours, "");
  r.engine.menu_item("Two", 1, 1, 6, "");
  r.engine.menu_reset(menu);
  ASSERT_EQ(menu->level_stack.size(), 2u);  // never popped
  r.type({esc});
  const auto outcome = r.choose(menu);
  // A single Esc ends the call with key 5, the item on the bar. Had the second level stayed on the
  // stack, Esc would merely have closed it and the script would have run out.
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->key, 5);
  EXPECT_EQ(menu->level_stack, std::vector<SubMenu*>{menu->root});
}

// With no items there is no current item, so moving, opening and hot letters must all cope with
// its absence. The five keys before Esc change nothing.
TEST(MenuChoose, EscOnABarWithoutItemsGivesKey0) {
  MenuRig r;
  Menu* menu = r.engine.menu_new({}, {});
  r.engine.menu_submenu(2, 2, 0, Orientation::horizontal, fakeide::menu::no_frame, bar_colours, "");
  r.engine.menu_pop_level();
  // Covers both kinds of arrow movement, opening, a letter and a jump to the first item before the
  // Esc that ends the call.
  r.type({down, right, enter, ch('x'), home, esc});
  const auto outcome = r.choose(menu);
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->key, 0);
  EXPECT_EQ(outcome->last_key, 27);
}

struct SelectCase {
  const char* name;
  // Given as the codes that last_key reports, so an arrow can be named as well: up is 200, its
  // scan code 72 plus 128.
  std::vector<int> select_keys;
  std::vector<Keystroke> keys;
  Ended ended;
};

// A select key ends the call on the current item before its usual meaning applies. With s, the
// result is Open's key 10, although s is the hot letter of Save with key 11. With 200, Up ends on
// Drive with key 0 instead of moving to Open. With 13, Enter on Edit returns key 2 and no
// pull-down opens.
const std::vector<SelectCase> select_cases = {
    {"letter_finishes_on_the_current_item", {'x'}, {enter, ch('x')}, {10, 'x'}},
    {"select_keys_come_before_hot_letters", {'s'}, {enter, ch('s')}, {10, 's'}},
    {"up_arrow_by_its_last_key", {200}, {enter, down, up}, {0, 200}},
    {"enter_on_the_bar_finishes_instead_of_opening", {13}, {right, enter}, {2, 13}},
    {"other_keys_act_as_usual", {'x'}, {enter, down, down, enter}, {11, 13}},
};

class SelectKeys : public ::testing::TestWithParam<SelectCase> {};

TEST_P(SelectKeys, ChooseTheCurrentItemAtOnce) {
  const SelectCase& c = GetParam();
  MenuRig r;
  fakeide::menu::SelectKeys select;
  for (int k : c.select_keys) select.set(static_cast<std::size_t>(k));
  // The select keys are handed over when the menu is built, so the set has to be complete by then.
  IdeMenu ide = build_ide_menu(r.engine, select);
  r.keys.assign(c.keys.begin(), c.keys.end());
  const auto outcome = r.choose(ide.menu);
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->key, c.ended.key);
  EXPECT_EQ(outcome->last_key, c.ended.last_key);
}

INSTANTIATE_TEST_SUITE_P(Menu, SelectKeys, ::testing::ValuesIn(select_cases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(MenuChoose, TheTextHookShapesWhatNavigationDraws) {
  MenuRig r;
  std::vector<std::int32_t> keys_seen;
  // The hook gets an item's display text and key and returns the text to draw. It refers to
  // keys_seen, which therefore has to outlive the calls to choose.
  IdeMenu ide = build_ide_menu(r.engine, {}, [&](std::string_view display, std::int32_t key) {
    keys_seen.push_back(key);
    return std::string("<").append(display).append(">");
  });
  r.type({enter, down});
  EXPECT_FALSE(r.choose(ide.menu));
  EXPECT_EQ(r.text(5, 2, 6), "<File>");
  // The display text of a pull-down item is filled up with blanks to the width of the box, so the
  // closing bracket lies beyond these nine cells.
  EXPECT_EQ(r.text(6, 6, 9), "< Drive  ");
  // Key 11 is Save, which this script never highlights. Finding it shows that the hook also shapes
  // items drawn in their normal colours when the pull-down opens.
  EXPECT_NE(std::find(keys_seen.begin(), keys_seen.end(), 11), keys_seen.end());
}

}  // namespace
