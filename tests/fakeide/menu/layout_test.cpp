// Where boxes end and where their items stand: the edges that building computes and the item layout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu_rig.h"

namespace {

using namespace menu_rig;
using pc::operator""_cp866;

// Only the length and the position of an item shape its box, so the test makes the text from that
// many x characters. Positions count from 1: rows in a vertical box, columns in a horizontal one.
struct ItemSpec {
  int length = 0;
  int position = 0;
};

struct EdgeCase {
  const char* name;
  int left, top;
  Orientation orientation;
  bool framed;
  int width_before;  // menu_set_width right after menu_submenu; 0: no call
  std::vector<ItemSpec> items;
  int width_after;  // menu_set_width after the items; 0: no call
  // The last column and row that belong to the box, on a screen of columns 1 to 80 and rows 1 to
  // 25. An unframed vertical box without items covers no cell, so its edges lie one before left
  // and top: 10, 4 gives 9, 3.
  int right, bottom;
};

// A framed vertical box adds two frame columns and two blanks to its longest item: left 10 and
// length 12 end at 10 + 12 + 3 = 25. A framed row ends two columns after its last character: 17 +
// 41 + 4 + 1 = 63. Without a frame, position 1 is the left column itself, so 2 + 64 - 1 + 11 - 1 =
// 75. The height of a vertical box follows the highest position, not the number of items. Edges
// past the screen stop at 80 and 25, even when that puts right before left, as with left 85.
const std::vector<EdgeCase> edge_cases = {
    {"framed_vertical_5_and_12", 10, 4, Orientation::vertical, true, 0, {{5, 1}, {12, 2}}, 0, 25, 7},
    {"framed_vertical_empty", 10, 4, Orientation::vertical, true, 0, {}, 0, 13, 5},
    {"framed_horizontal_empty", 10, 4, Orientation::horizontal, true, 0, {}, 0, 13, 6},
    {"unframed_vertical_empty", 10, 4, Orientation::vertical, false, 0, {}, 0, 9, 3},
    {"unframed_horizontal_empty", 10, 4, Orientation::horizontal, false, 0, {}, 0, 9, 4},
    {"unframed_bar_width_76",
     2,
     2,
     Orientation::horizontal,
     false,
     76,
     {{4, 4}, {4, 13}, {11, 64}},
     0,
     77,
     2},
    {"unframed_bar_items_only", 2, 2, Orientation::horizontal, false, 0, {{4, 4}, {11, 64}}, 0, 75, 2},
    // The drive row: eight items, the last " Да " at position 41, one blank before the frame.
    {"framed_row_of_choices",
     17,
     8,
     Orientation::horizontal,
     true,
     0,
     {{3, 2}, {4, 7}, {4, 12}, {4, 17}, {4, 23}, {4, 29}, {4, 35}, {4, 41}},
     0,
     63,
     10},
    {"unframed_vertical_rows_follow_positions",
     5,
     5,
     Orientation::vertical,
     false,
     0,
     {{3, 1}, {6, 3}},
     0,
     10,
     7},
    {"width_below_need_is_overridden", 10, 4, Orientation::vertical, true, 5, {{12, 1}}, 0, 25, 6},
    {"width_above_need_stays", 5, 4, Orientation::vertical, true, 25, {{16, 1}, {20, 2}, {10, 3}}, 0, 29, 8},
    {"width_after_items_narrows", 10, 4, Orientation::vertical, true, 0, {{12, 1}}, 5, 14, 6},
    {"width_past_the_screen_is_cut", 70, 4, Orientation::vertical, true, 20, {}, 0, 80, 5},
    {"items_past_the_right_edge_are_cut", 60, 4, Orientation::vertical, true, 0, {{30, 1}}, 0, 80, 6},
    {"rows_past_the_bottom_are_cut", 10, 20, Orientation::vertical, true, 0, {{3, 1}, {3, 8}}, 0, 16, 25},
    {"horizontal_past_the_right_edge", 70, 4, Orientation::horizontal, true, 0, {{8, 5}}, 0, 80, 6},
    {"box_right_of_the_screen", 85, 4, Orientation::vertical, true, 0, {{3, 1}}, 0, 80, 6},
    {"twelve_clocks",
     55,
     4,
     Orientation::vertical,
     true,
     0,
     {{14, 1},
      {14, 2},
      {8, 3},
      {7, 4},
      {7, 5},
      {13, 6},
      {12, 7},
      {5, 8},
      {5, 9},
      {19, 10},
      {10, 11},
      {10, 12}},
     0,
     77,
     17},
};

class Edges : public ::testing::TestWithParam<EdgeCase> {};

// The order of calls is part of each case: a width set before the items is a minimum that a longer
// item raises, while one set after them is final. With left 10 and an item of 12, width 5 gives
// right 25 when set first and 14 when set last.
TEST_P(Edges, FollowTheFrameTheItemsAndTheScreen) {
  const EdgeCase& c = GetParam();
  MenuRig r;
  Menu* menu = r.engine.menu_new({}, {});
  r.engine.menu_submenu(static_cast<std::uint8_t>(c.left), static_cast<std::uint8_t>(c.top), 0, c.orientation,
                        c.framed ? single_frame : fakeide::menu::no_frame, box_colours, "");
  // No level is popped in this test, so the box stays the current level and the pointer to it
  // stays good for the checks below.
  SubMenu* sub = r.last_made(menu);
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->unframed, !c.framed);
  if (c.width_before) r.engine.menu_set_width(static_cast<std::uint8_t>(c.width_before));
  for (const ItemSpec& item : c.items)
    r.engine.menu_item(std::string(static_cast<std::size_t>(item.length), 'x'),
                       static_cast<std::uint8_t>(item.position), 1, 0, "");
  if (c.width_after) r.engine.menu_set_width(static_cast<std::uint8_t>(c.width_after));
  EXPECT_EQ(sub->left, c.left);
  EXPECT_EQ(sub->top, c.top);
  EXPECT_EQ(sub->right, c.right);
  EXPECT_EQ(sub->bottom, c.bottom);
}

// The case name becomes part of the test name, so gtest needs it to be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Menu, Edges, ::testing::ValuesIn(edge_cases),
                         [](const auto& test) { return std::string(test.param.name); });

struct LayoutCase {
  const char* name;
  int left, top;
  Orientation orientation;
  bool framed;
  int width;  // 0: none
  std::string text;
  // hot_position counts from 1 within the text, and 0 means no hot letter.
  int position, hot_position;
  std::string display;
  // The screen cell of the first display character, and the place of the hot letter counted from 1
  // within display. A leading blank that the layout adds moves the hot letter by one, but 0 stays
  // 0.
  int row, column, hot_offset;
};

// Converted once, outside the table: clang 14 crashes on the literal inside the table's initializer.
constexpr auto cyrillic_row_item = " Бэ "_cp866;

// In a framed vertical box the text gets a leading blank and is padded to the inner width: width
// 16 leaves 14, so "abcde" takes one blank before and eight after, and hot letter 2 becomes 3.
// Text too long for the cut box is kept whole and gets no trailing blank. Items of a horizontal
// box are shown as given, without padding. A frame shifts the cell by one: position 7 at left 17
// is column 24, while position 4 at left 2 without a frame is column 5.
const std::vector<LayoutCase> layout_cases = {
    {"framed_vertical_pads_to_inner_width", 10, 4, Orientation::vertical, true, 16, "abcde", 1, 2,
     " abcde        ", 5, 11, 3},
    {"framed_vertical_second_row", 10, 4, Orientation::vertical, true, 16, "abcdefghijkl", 2, 0,
     " abcdefghijkl ", 6, 11, 0},
    {"framed_vertical_long_text_not_cut", 60, 4, Orientation::vertical, true, 0, std::string(30, 'y'), 1, 1,
     " " + std::string(30, 'y'), 5, 61, 2},
    {"unframed_vertical_pads_to_box_width", 5, 5, Orientation::vertical, false, 8, "abc", 3, 1, "abc     ", 7,
     5, 1},
    {"unframed_bar_item_at_position_4", 2, 2, Orientation::horizontal, false, 76, "File", 4, 1, "File", 2, 5,
     1},
    {"framed_row_item", 17, 8, Orientation::horizontal, true, 0, cyrillic_row_item.str(), 7, 2,
     cyrillic_row_item.str(), 9, 24, 2},
};

class Layout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(Layout, GivesTheDisplayStringAndItsCell) {
  const LayoutCase& c = GetParam();
  MenuRig r;
  Menu* menu = r.engine.menu_new({}, {});
  r.engine.menu_submenu(static_cast<std::uint8_t>(c.left), static_cast<std::uint8_t>(c.top), 0, c.orientation,
                        c.framed ? single_frame : fakeide::menu::no_frame, box_colours, "");
  if (c.width) r.engine.menu_set_width(static_cast<std::uint8_t>(c.width));
  // Items before the one under test, so that it is not the first.
  r.engine.menu_item("a", 1, 0, 0, "");
  r.engine.menu_item(c.text, static_cast<std::uint8_t>(c.position), static_cast<std::uint8_t>(c.hot_position),
                     7, "");
  SubMenu* sub = r.last_made(menu);
  // The layout is computed from the box's edges, so it is asked for only after the width and both
  // items are in place. The item under test was added last and no reset came between, so it is
  // last_item.
  const auto layout = r.engine.item_layout(*sub, *sub->last_item);
  EXPECT_EQ(layout.display, c.display);
  EXPECT_EQ(layout.row, c.row);
  EXPECT_EQ(layout.column, c.column);
  EXPECT_EQ(layout.hot_offset, c.hot_offset);
}

INSTANTIATE_TEST_SUITE_P(Menu, Layout, ::testing::ValuesIn(layout_cases),
                         [](const auto& test) { return std::string(test.param.name); });

// The same current item decides both where a new item is linked and which item a new box hangs
// from. Each added item becomes the current one, which is why plain building keeps the order of
// the calls.
TEST(MenuBuilding, ItemsLinkAfterTheCurrentItemAndBoxesAttachToIt) {
  MenuRig r;
  Menu* menu = r.engine.menu_new({}, {});
  r.engine.menu_submenu(10, 4, 0, Orientation::vertical, single_frame, box_colours, "");
  SubMenu* box = r.last_made(menu);
  EXPECT_EQ(menu->root, box);
  r.engine.menu_item("A", 1, 1, 1, "");
  r.engine.menu_item("B", 2, 1, 2, "");
  r.engine.menu_submenu(30, 4, 0, Orientation::vertical, single_frame, box_colours, "");
  SubMenu* nested = r.last_made(menu);
  EXPECT_EQ(menu->level_stack.size(), 2u);
  // Back in the outer box B is still current, so C lands after B and the nested box stays with B.
  r.engine.menu_pop_level();
  r.engine.menu_item("C", 3, 1, 3, "");
  // With A made current again, a new item goes right after it.
  r.engine.menu_reset(menu);
  r.engine.menu_item("D", 4, 1, 4, "");
  // Inserting in the middle has to mend the next and prev links alike, so the list is walked from
  // both ends.
  std::string forward, backward;
  for (Item* item = box->first_item; item; item = item->next) forward += item->text;
  for (Item* item = box->last_item; item; item = item->prev) backward += item->text;
  EXPECT_EQ(forward, "ADBC");
  EXPECT_EQ(backward, "CBDA");
  EXPECT_EQ(box->current_item->text, "D");
  EXPECT_EQ(find_item(*box, "B")->submenu, nested);
  EXPECT_EQ(find_item(*box, "A")->submenu, nullptr);
  r.engine.menu_pop_level();
  EXPECT_TRUE(menu->level_stack.empty());
  EXPECT_FALSE(menu->active);
}

// Adding items leaves the last one current, "Nothing" in the file box for instance. The reset that
// ends build_ide_menu is what brings every box back to its first item, nested boxes included.
TEST(MenuBuilding, ResetHighlightsTheFirstItemOfEveryBoxAndNoneOfAnEmptyOne) {
  MenuRig r;
  IdeMenu ide = build_ide_menu(r.engine);
  EXPECT_TRUE(ide.menu->level_stack.empty());
  for (const auto& [name, sub] : ide.box) EXPECT_EQ(sub->current_item, sub->first_item) << name;
  // The map's operator[] adds a null pointer for an unknown name, so these names must match those
  // in build_ide_menu exactly.
  EXPECT_EQ(ide.box["file"]->current_item->text, "Open");
  EXPECT_EQ(ide.box["drive"]->current_item->text, " A ");

  Menu* menu = r.engine.menu_new({}, {});
  r.engine.menu_submenu(10, 4, 0, Orientation::vertical, single_frame, box_colours, "");
  r.engine.menu_pop_level();
  r.engine.menu_reset(menu);
  EXPECT_EQ(menu->root->current_item, nullptr);
}

// The caller's variables are changed after the calls and the old values are expected in the menu,
// so a menu that kept references or views would fail here.
TEST(MenuBuilding, CopiesItsArgumentsAndKnowsAFrameOfSixFFBytes) {
  MenuRig r;
  Menu* menu = r.engine.menu_new({}, {});
  FrameChars frame = single_frame;
  Colours colours = box_colours;
  std::string header = "Head";
  std::string text = "Text", help = "Help";
  r.engine.menu_submenu(10, 4, 3, Orientation::vertical, frame, colours, header);
  r.engine.menu_item(text, 1, 2, -5, help);
  frame[0] = 'x';
  colours[0] = 0;
  header[0] = text[0] = help[0] = 'z';
  SubMenu* sub = r.last_made(menu);
  EXPECT_EQ(sub->frame_chars, single_frame);
  EXPECT_EQ(sub->colours, box_colours);
  // A header is held as an optional: given text is stored, while an empty header leaves it without
  // a value, as the last check shows.
  EXPECT_EQ(sub->header, std::optional<std::string>("Head"));
  EXPECT_EQ(sub->help_row, 3);
  EXPECT_EQ(sub->first_item->text, "Text");
  EXPECT_EQ(sub->first_item->help, "Help");
  EXPECT_EQ(sub->first_item->key, -5);

  // Five FF bytes and one FE still make a framed box: all six must be FF for the box to count as
  // unframed.
  r.engine.menu_submenu(10, 4, 0, Orientation::vertical, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE}, colours, "");
  EXPECT_FALSE(r.last_made(menu)->unframed);
  r.engine.menu_submenu(10, 4, 0, Orientation::vertical, fakeide::menu::no_frame, colours, "");
  EXPECT_TRUE(r.last_made(menu)->unframed);
  EXPECT_FALSE(r.last_made(menu)->header.has_value());
}

// First there is no current menu, then a menu without a level. In both states the building calls
// are ignored and do not count as a failure.
TEST(MenuBuilding, OperationsWithoutAMenuOrALevelDoNothing) {
  MenuRig r;
  r.engine.menu_set_width(10);
  r.engine.menu_item("x", 1, 1, 1, "");
  r.engine.menu_pop_level();
  r.engine.menu_submenu(1, 1, 0, Orientation::vertical, single_frame, box_colours, "");
  r.engine.menu_reset(nullptr);
  // The ignored calls must not take memory either, so the heap is checked before menu_new makes
  // its own request.
  EXPECT_EQ(r.con.heap().allocations(), 0u);
  Menu* menu = r.engine.menu_new({}, {});
  r.engine.menu_item("x", 1, 1, 1, "");  // no level yet
  r.engine.menu_pop_level();
  EXPECT_EQ(menu->root, nullptr);
  EXPECT_FALSE(r.engine.menu_failed());
  // Starts at a value other than 0, so that the last check proves menu_choose writes the key even
  // when it returns at once.
  std::uint8_t last_key = 99;
  EXPECT_EQ(r.engine.menu_choose(menu, last_key), 0);  // nothing to show
  EXPECT_EQ(last_key, 0);
}

}  // namespace
