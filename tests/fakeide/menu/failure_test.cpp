// Running out of memory: each allocation that building, opening and showing make, failed in turn.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu_rig.h"

namespace {

using namespace menu_rig;

// A tiny tree whose allocations are known one by one:
//   1 menu record; 2 bar record, 3 its node; 4 "File" text, 5 its help, 6 its record;
//   7 box record, 8 its header, 9 its node; 10 "Open" text, 11 its help, 12 its record;
//   13 "Edit" text, 14 its help, 15 its record.
Menu* build_tiny(Engine& engine) {
  Menu* menu = engine.menu_new({}, {});
  engine.menu_submenu(2, 2, 0, Orientation::horizontal, fakeide::menu::no_frame, bar_colours, "");
  engine.menu_item("File", 4, 1, 1, "");
  engine.menu_submenu(5, 4, 1, Orientation::vertical, single_frame, box_colours, "Head");
  engine.menu_item("Open", 1, 1, 10, "Help");
  engine.menu_pop_level();
  engine.menu_item("Edit", 13, 1, 2, "");
  engine.menu_pop_level();
  engine.menu_reset(menu);
  return menu;
}

TEST(MenuFailure, TheTinyTreeAsksForFifteenBlocks) {
  MenuRig r;
  Menu* menu = build_tiny(r.engine);
  EXPECT_EQ(r.con.heap().allocations(), 15u);
  EXPECT_FALSE(r.engine.menu_failed());
  EXPECT_EQ(menu->root->current_item->text, "File");
}

struct BuildFailure {
  std::size_t nth;
  const char* what;
  bool menu_made, root_made;
  int bar_items;  // -1: no bar
  bool box_attached;
  int box_items;
};

const std::vector<BuildFailure> build_failures = {
    {1, "menu record", false, false, -1, false, 0},   {2, "bar record", true, false, -1, false, 0},
    {3, "bar node", true, false, -1, false, 0},       {4, "item text", true, true, 0, false, 0},
    {5, "item help", true, true, 0, false, 0},        {6, "item record", true, true, 0, false, 0},
    {7, "box record", true, true, 1, false, 0},       {8, "box header", true, true, 1, false, 0},
    {9, "box node", true, true, 1, false, 0},         {10, "inner item text", true, true, 1, true, 0},
    {11, "inner item help", true, true, 1, true, 0},  {12, "inner item record", true, true, 1, true, 0},
    {13, "last item text", true, true, 1, true, 1},   {14, "last item help", true, true, 1, true, 1},
    {15, "last item record", true, true, 1, true, 1},
};

class FailedBuilding : public ::testing::TestWithParam<BuildFailure> {};

TEST_P(FailedBuilding, StopsEveryLaterBuildingCall) {
  const BuildFailure& c = GetParam();
  MenuRig r;
  r.con.heap().fail_allocation(c.nth);
  Menu* menu = build_tiny(r.engine);
  EXPECT_TRUE(r.engine.menu_failed());
  // Nothing asked the heap after the failure: every later call did nothing.
  EXPECT_EQ(r.con.heap().allocations(), c.nth);
  ASSERT_EQ(menu != nullptr, c.menu_made);
  if (menu) {
    ASSERT_EQ(menu->root != nullptr, c.root_made);
    if (menu->root) {
      int items = 0;
      for (Item* item = menu->root->first_item; item; item = item->next) ++items;
      EXPECT_EQ(items, c.bar_items);
      if (Item* file = menu->root->first_item) {
        EXPECT_EQ(file->submenu != nullptr, c.box_attached);
        if (file->submenu) {
          EXPECT_EQ(file->submenu->first_item != nullptr, c.box_items > 0);
          // menu_reset did nothing either: the box still highlights the item last added.
          EXPECT_EQ(file->submenu->current_item, file->submenu->last_item);
        }
      }
    }
  }
  // Building stays dead, and menu_choose returns at once without reading a key or drawing.
  r.machine.screen.fill({'.', 0x07});
  const auto clean = r.snapshot();
  EXPECT_EQ(r.engine.menu_new({}, {}), nullptr);
  r.machine.keyboard.push(key::esc);
  std::uint8_t last_key = 99;
  EXPECT_EQ(r.engine.menu_choose(menu, last_key), 0);
  EXPECT_EQ(last_key, 0);
  EXPECT_EQ(r.machine.keyboard.size(), 1u);
  EXPECT_EQ(r.snapshot(), clean);
  EXPECT_EQ(r.con.heap().allocations(), c.nth);
}

INSTANTIATE_TEST_SUITE_P(Menu, FailedBuilding, ::testing::ValuesIn(build_failures), [](const auto& test) {
  std::string name = test.param.what;
  for (char& ch : name)
    if (ch == ' ') ch = '_';
  return name;
});

TEST(MenuFailure, EveryAllocationOfALargerTreeFailedInTurnIsNoticed) {
  std::size_t total = 0;
  {
    MenuRig r;
    build_ide_menu(r.engine);
    total = r.con.heap().allocations();
  }
  ASSERT_GT(total, 60u);
  for (std::size_t nth = 1; nth <= total; ++nth) {
    MenuRig r;
    r.con.heap().fail_allocation(nth, true);
    IdeMenu ide = build_ide_menu(r.engine);
    EXPECT_TRUE(r.engine.menu_failed()) << nth;
    EXPECT_EQ(r.con.heap().allocations(), nth) << nth;
    r.machine.keyboard.push(key::enter);
    std::uint8_t last_key = 99;
    EXPECT_EQ(r.engine.menu_choose(ide.menu, last_key), 0) << nth;
    EXPECT_EQ(last_key, 0) << nth;
    EXPECT_EQ(r.machine.keyboard.size(), 1u) << nth;
  }
}

// Failures while menu_choose opens levels: the n-th allocation from a given moment.
struct OpenFailure {
  const char* name;
  std::vector<Keystroke> before;  // keys of a first, successful call (none: the failing call is the first)
  std::size_t nth;
  std::vector<Keystroke> keys;  // keys of the failing call; the last one must stay unread
  std::size_t depth;            // of the level stack afterwards
  enum Screen { unchanged, help_row_blank, pull_down_closed } screen;
};

const std::vector<OpenFailure> open_failures = {
    {"first_call_root_node", {}, 1, {key::esc}, 0, OpenFailure::unchanged},
    {"first_call_root_box", {}, 2, {key::esc}, 1, OpenFailure::unchanged},
    {"pull_down_node", {key::esc}, 1, {key::enter, key::esc}, 1, OpenFailure::unchanged},
    {"pull_down_help_row", {key::esc}, 2, {key::enter, key::esc}, 2, OpenFailure::unchanged},
    {"pull_down_box", {key::esc}, 3, {key::enter, key::esc}, 2, OpenFailure::help_row_blank},
    {"neighbour_after_a_step", {key::enter}, 1, {key::right, key::esc}, 1, OpenFailure::pull_down_closed},
    {"deeper_level_box", {key::enter}, 3, {key::enter, key::esc}, 3, OpenFailure::help_row_blank},
};

class FailedOpening : public ::testing::TestWithParam<OpenFailure> {};

TEST_P(FailedOpening, EndsTheCallBeforeTheNextKeyAndLeavesTheScreen) {
  const OpenFailure& c = GetParam();
  MenuRig r;
  r.fill_pattern();
  const auto initial = r.snapshot();
  IdeMenu ide = build_ide_menu(r.engine);
  if (!c.before.empty()) {
    r.keys.assign(c.before.begin(), c.before.end());
    r.choose(ide.menu);
  }
  const auto before = r.snapshot();
  const auto cursor = r.con.cursor_state();
  r.con.heap().fail_allocation(c.nth);
  for (const Keystroke& k : c.keys) r.machine.keyboard.push(k);
  const auto outcome = r.choose(ide.menu);
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->key, 0);
  EXPECT_EQ(outcome->last_key, 0);
  EXPECT_TRUE(r.engine.menu_failed());
  EXPECT_EQ(r.machine.keyboard.size(), 1u);
  EXPECT_EQ(ide.menu->level_stack.size(), c.depth);
  EXPECT_EQ(r.con.cursor_state().column, cursor.column);
  EXPECT_EQ(r.con.cursor_state().row, cursor.row);
  EXPECT_EQ(r.machine.screen.cursor_shape, cursor.shape);
  // Whatever was drawn stays; a level that failed to show drew nothing but a blanked help row.
  for (int row = 1; row <= 25; ++row)
    for (int column = 1; column <= 80; ++column) {
      const std::size_t at = pc::TextScreen::offset(column - 1, row - 1);
      const pc::Cell now = r.cell(column, row);
      if (c.screen == OpenFailure::help_row_blank && row == 1) {
        EXPECT_EQ(now, (pc::Cell{' ', 0x2A})) << column;
      } else if (c.screen == OpenFailure::pull_down_closed && row != 2) {
        // The File pull-down and its help row came off; the bar's highlight moved on to Edit.
        EXPECT_EQ(now, (pc::Cell{initial[at], initial[at + 1]})) << column << "," << row;
      } else if (c.screen != OpenFailure::pull_down_closed) {
        EXPECT_EQ(now, (pc::Cell{before[at], before[at + 1]})) << column << "," << row;
      }
    }
  if (c.screen == OpenFailure::pull_down_closed) {
    EXPECT_EQ(r.cell(5, 2), (pc::Cell{'F', 0x7C}));
    EXPECT_EQ(r.cell(14, 2), (pc::Cell{'E', 0x0F}));
  }

  // From now on every call returns at once.
  const auto frozen = r.snapshot();
  std::uint8_t last_key = 99;
  EXPECT_EQ(r.engine.menu_choose(ide.menu, last_key), 0);
  EXPECT_EQ(last_key, 0);
  EXPECT_EQ(r.machine.keyboard.size(), 1u);
  EXPECT_EQ(r.snapshot(), frozen);
}

INSTANTIATE_TEST_SUITE_P(Menu, FailedOpening, ::testing::ValuesIn(open_failures),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(MenuFailure, AFailedShowLeavesTheLevelOnTheStackUndrawn) {
  MenuRig r;
  IdeMenu ide = build_ide_menu(r.engine);
  r.type({key::esc});
  ASSERT_TRUE(r.choose(ide.menu));
  r.con.heap().fail_allocation(3);  // node, help row, then the box
  r.machine.keyboard.push(key::enter);
  std::uint8_t last_key = 99;
  EXPECT_EQ(r.engine.menu_choose(ide.menu, last_key), 0);
  SubMenu* file = ide.box["file"];
  EXPECT_EQ(ide.menu->current_level(), file);
  EXPECT_FALSE(file->saved_screen.has_value());
  EXPECT_TRUE(file->saved_help_row.has_value());
  for (int column = 1; column <= 80; ++column) EXPECT_EQ(r.cell(column, 1), (pc::Cell{' ', 0x2A}));
  EXPECT_EQ(r.cell(5, 4), (pc::Cell{' ', 0x07}));  // where the box's corner would be
}

}  // namespace
