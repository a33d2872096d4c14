// Drawing a sub-menu: frame, header, items, the highlighted item, hot letters, the help row, colours by
// video mode, and the screen put back exactly when boxes close.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu_rig.h"

namespace {

using namespace menu_rig;

constexpr pc::Cell dot{'.', 0x07};

struct Drawn : ::testing::Test {
  MenuRig r;
  Menu* menu = nullptr;
  SubMenu* box = nullptr;

  void SetUp() override {
    r.machine.screen.fill(dot);
    menu = r.engine.menu_new({}, {});
  }
  SubMenu* make(int left, int top, int help_row, Orientation orientation, const FrameChars& frame,
                const Colours& colours, std::string_view header) {
    r.engine.menu_submenu(static_cast<std::uint8_t>(left), static_cast<std::uint8_t>(top),
                          static_cast<std::uint8_t>(help_row), orientation, frame, colours, header);
    return box = r.last_made(menu);
  }
  void item(std::string_view text, int position, int hot, int key, std::string_view help = {}) {
    r.engine.menu_item(text, static_cast<std::uint8_t>(position), static_cast<std::uint8_t>(hot), key, help);
  }
  void finish_building() {
    while (!menu->level_stack.empty()) r.engine.menu_pop_level();
    r.engine.menu_reset(menu);
  }
  // The characters and attributes of a run of cells.
  void expect_run(int column, int row, std::string_view text, std::uint8_t attribute) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      const int at = column + static_cast<int>(i);
      EXPECT_EQ(r.cell(at, row), (pc::Cell{static_cast<std::uint8_t>(text[i]), attribute}))
          << "column " << at << " row " << row;
    }
  }
};

// Colours by role: frame 1F, header 1E, body 30, selected 4F, hot 3C, help 2A.
TEST_F(Drawn, AFramedBoxShowsFrameHeaderItemsHotLettersAndHelp) {
  make(10, 4, 1, Orientation::vertical, single_frame, box_colours, "Head");
  item("Alpha", 1, 2, 1, "Help one");
  item("Beta", 2, 0, 2);
  item("Gamma", 4, 1, 3);
  finish_building();
  ASSERT_EQ(box->right, 18);
  ASSERT_EQ(box->bottom, 9);
  r.engine.show_submenu(*box);

  // Top line with the header centred in the 9 columns: (9 - 4) div 2 = 2 columns in.
  expect_run(10, 4, "\xDA\xC4", 0x1F);
  expect_run(12, 4, "Head", 0x1E);
  expect_run(16, 4, "\xC4\xC4\xBF", 0x1F);
  for (int row = 5; row <= 8; ++row) {
    expect_run(10, row, "\xB3", 0x1F);
    expect_run(18, row, "\xB3", 0x1F);
  }
  expect_run(10, 9, "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9", 0x1F);
  // The current item wholly in the selected colour, its hot letter included.
  expect_run(11, 5, " Alpha ", 0x4F);
  expect_run(11, 6, " Beta  ", 0x30);
  expect_run(11, 7, "       ", 0x30);  // no item on this row
  expect_run(11, 8, " ", 0x30);
  expect_run(12, 8, "G", 0x3C);
  expect_run(13, 8, "amma ", 0x30);
  expect_run(1, 1, "Help one" + std::string(72, ' '), 0x2A);
  EXPECT_EQ(r.machine.screen.cursor_column + 1, 11);
  EXPECT_EQ(r.machine.screen.cursor_row + 1, 5);
  // Nothing outside the box and the help row.
  for (int row = 2; row <= 25; ++row)
    for (int column = 1; column <= 80; ++column) {
      if (row < 4 || row > 9 || column < 10 || column > 18) {
        ASSERT_EQ(r.cell(column, row), dot) << column << "," << row;
      }
    }

  // Moving the highlight redraws the old item plainly and the new one with its (empty) help.
  r.engine.move_highlight(*box, box->first_item, box->first_item->next);
  EXPECT_EQ(box->current_item->text, "Beta");
  expect_run(11, 5, " ", 0x30);
  expect_run(12, 5, "A", 0x30);
  expect_run(13, 5, "l", 0x3C);
  expect_run(14, 5, "pha ", 0x30);
  expect_run(11, 6, " Beta  ", 0x4F);
  expect_run(1, 1, std::string(80, ' '), 0x2A);
  EXPECT_EQ(r.machine.screen.cursor_row + 1, 6);
}

TEST_F(Drawn, AHeaderLongerThanTheBoxIsCutAndStartsOverTheCorner) {
  make(10, 4, 0, Orientation::vertical, single_frame, box_colours, "ABCDEFGHIJ");
  r.engine.menu_set_width(6);
  finish_building();
  r.engine.show_submenu(*box);
  expect_run(10, 4, "ABCDEF", 0x1E);
  EXPECT_EQ(r.cell(16, 4), dot);
  expect_run(10, 5, "\xC0\xC4\xC4\xC4\xC4\xD9", 0x1F);
}

TEST_F(Drawn, AnEmptyHeaderGivesNoneAndAnUnframedBoxShowsNoHeaderNorFrame) {
  make(10, 4, 0, Orientation::vertical, single_frame, box_colours, "");
  r.engine.menu_set_width(6);
  EXPECT_FALSE(box->header.has_value());
  SubMenu* framed = box;
  finish_building();
  menu = r.engine.menu_new({}, {});
  make(30, 4, 0, Orientation::vertical, fakeide::menu::no_frame, box_colours, "Head");
  r.engine.menu_set_width(6);
  item("ab", 1, 1, 1);
  item("cd", 2, 2, 2);
  finish_building();
  r.engine.show_submenu(*framed);
  expect_run(10, 4, "\xDA\xC4\xC4\xC4\xC4\xBF", 0x1F);
  r.engine.show_submenu(*box);
  // Items start on the box's own edge, padded to its width.
  expect_run(30, 4, "ab    ", 0x4F);
  expect_run(30, 5, "c", 0x30);
  expect_run(31, 5, "d", 0x3C);
  expect_run(32, 5, "    ", 0x30);
  EXPECT_EQ(r.cell(30, 6), dot);
  EXPECT_EQ(box->bottom, 5);
}

TEST_F(Drawn, ABoxWithoutItemsIsEmptyAndItsHelpRowBlank) {
  make(40, 10, 3, Orientation::vertical, double_frame, box_colours, "");
  r.engine.menu_set_width(5);
  finish_building();
  EXPECT_EQ(box->current_item, nullptr);
  r.engine.show_submenu(*box);
  expect_run(40, 10, "\xC9\xCD\xCD\xCD\xBB", 0x1F);
  expect_run(40, 11, "\xC8\xCD\xCD\xCD\xBC", 0x1F);
  expect_run(1, 3, std::string(80, ' '), 0x2A);
}

TEST_F(Drawn, ItemsPastTheScreenEdgeAreCutOrLeftOut) {
  make(70, 10, 0, Orientation::horizontal, single_frame, box_colours, "");
  item("zz", 1, 1, 1);
  item("abcdefgh", 5, 8, 2);  // from column 75: cut to six, and its hot letter with it
  item("qq", 12, 1, 3);       // column 82: not drawn at all
  finish_building();
  ASSERT_EQ(box->right, 80);
  r.engine.show_submenu(*box);
  expect_run(71, 11, "zz", 0x4F);
  expect_run(75, 11, "abcdef", 0x30);
  EXPECT_EQ(r.cell(80, 11).character, 'f');
  EXPECT_EQ(r.cell(1, 12), dot);  // where a letter written past column 80 would land

  Drawn::SetUp();
  make(10, 22, 0, Orientation::vertical, single_frame, box_colours, "");
  for (int p = 1; p <= 5; ++p) item(std::string(1, static_cast<char>('0' + p)), p, 1, p);
  finish_building();
  ASSERT_EQ(box->bottom, 25);
  r.engine.show_submenu(*box);
  expect_run(11, 23, " 1 ", 0x4F);
  // The third item's row is the last one, over the bottom line; the fourth and fifth lie below the screen.
  expect_run(11, 25, " ", 0x30);
  expect_run(12, 25, "3", 0x3C);
  expect_run(13, 25, " ", 0x30);
}

TEST_F(Drawn, AHelpTextLongerThanTheScreenStaysOnItsRow) {
  make(10, 4, 1, Orientation::vertical, single_frame, box_colours, "");
  std::string help;
  for (int i = 0; i < 100; ++i) help += static_cast<char>('a' + i % 26);
  item("x", 1, 1, 1, help);
  finish_building();
  r.engine.show_submenu(*box);
  expect_run(1, 1, help.substr(0, 80), 0x2A);
  for (int column = 1; column <= 80; ++column) EXPECT_EQ(r.cell(column, 2), dot) << column;
}

TEST_F(Drawn, TheTextHookSeesEveryDisplayStringWithItsKey) {
  std::vector<std::pair<std::string, std::int32_t>> seen;
  menu = r.engine.menu_new({}, [&](std::string_view display, std::int32_t key) {
    seen.emplace_back(display, key);
    std::string upper(display);
    for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    return upper;
  });
  make(10, 4, 0, Orientation::vertical, single_frame, box_colours, "");
  item("ab", 1, 1, 7);
  item("cd", 2, 1, 8);
  finish_building();
  r.engine.show_submenu(*box);
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, std::int32_t>>{{" ab ", 7}, {" cd ", 8}}));
  expect_run(11, 5, " AB ", 0x4F);
  expect_run(11, 6, " ", 0x30);
  expect_run(12, 6, "C", 0x3C);
  expect_run(13, 6, "D ", 0x30);
}

struct ModeCase {
  const char* name;
  std::uint8_t mode;
  pc::Adapter adapter;
  // frame, header, body, selected, hot, help as they reach the screen
  std::uint8_t frame, header, body, selected, hot, help;
};

// Colours given: frame 1F, header 2A, body 70, selected 0F, hot 7C, help 9E (blinking).
const ModeCase mode_cases[] = {
    {"colour_mode_3", 3, pc::Adapter::vga, 0x1F, 0x2A, 0x70, 0x0F, 0x7C, 0x9E},
    {"black_and_white_mode_0", 0, pc::Adapter::cga, 0x1F, 0x77, 0x70, 0x0F, 0x77, 0x9F},
    {"black_and_white_mode_2", 2, pc::Adapter::vga, 0x1F, 0x77, 0x70, 0x0F, 0x77, 0x9F},
    {"monochrome_mode_7", 7, pc::Adapter::mda, 0x0F, 0x70, 0x70, 0x0F, 0x70, 0x8F},
    {"monochrome_mode_7_incolor", 7, pc::Adapter::hercules_incolor, 0x1F, 0x2A, 0x70, 0x0F, 0x7C, 0x9E},
};

class ByMode : public ::testing::TestWithParam<ModeCase> {};

TEST_P(ByMode, EveryColourPassesThroughTheAdjustment) {
  const ModeCase& c = GetParam();
  MenuRig r;
  r.machine.screen.video_mode = c.mode;
  r.machine.adapter = c.adapter;
  Menu* menu = r.engine.menu_new({}, {});
  r.engine.menu_submenu(10, 4, 1, Orientation::vertical, single_frame,
                        {0x1F, 0x2A, 0x70, 0x0F, 0x7C, 0x9E, 0, 0}, "H");
  r.engine.menu_item("one", 1, 1, 1, "");
  r.engine.menu_item("two", 2, 1, 2, "");
  r.engine.menu_item("six", 4, 1, 3, "");
  r.engine.menu_pop_level();
  r.engine.menu_reset(menu);
  r.engine.show_submenu(*menu->root);
  EXPECT_EQ(r.cell(10, 4).attribute, c.frame);
  EXPECT_EQ(r.cell(10, 4).character, 0xDA);
  EXPECT_EQ(r.cell(13, 4).character, 'H');
  EXPECT_EQ(r.cell(13, 4).attribute, c.header);
  EXPECT_EQ(r.cell(12, 7).attribute, c.body);  // a row without an item
  EXPECT_EQ(r.cell(12, 6).attribute, c.hot);
  EXPECT_EQ(r.cell(13, 6).attribute, c.body);
  EXPECT_EQ(r.cell(12, 5).attribute, c.selected);
  EXPECT_EQ(r.cell(40, 1).attribute, c.help);
}

INSTANTIATE_TEST_SUITE_P(Menu, ByMode, ::testing::ValuesIn(mode_cases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(Drawn, HidingInReverseOrderPutsBackEveryCellThreeLevelsDeep) {
  r.fill_pattern();
  // Three overlapping boxes; two share help row 1, the third's help row runs through the other two.
  SubMenu* a = make(5, 4, 1, Orientation::vertical, single_frame, box_colours, "A");
  item("first of a", 1, 1, 1, "help a");
  item("second of a", 2, 2, 2);
  SubMenu* b = make(10, 5, 1, Orientation::vertical, double_frame, box_colours, "");
  item("the only one of b", 1, 1, 3, "help b");
  SubMenu* c = make(8, 6, 7, Orientation::horizontal, single_frame, box_colours, "C");
  item("x", 2, 1, 4, "help c");
  item("y", 5, 1, 5);
  finish_building();

  std::vector<std::vector<std::uint8_t>> before;
  for (SubMenu* sub : {a, b, c}) {
    before.push_back(r.snapshot());
    r.engine.show_submenu(*sub);
    EXPECT_NE(r.snapshot(), before.back());
  }
  for (SubMenu* sub : {c, b, a}) {
    r.engine.hide_submenu(*sub);
    EXPECT_FALSE(sub->saved_screen.has_value());
    EXPECT_FALSE(sub->saved_help_row.has_value());
    EXPECT_EQ(r.snapshot(), before.back());
    before.pop_back();
  }
}

TEST_F(Drawn, AOneColumnBoxAtTheRightEdgeStaysInsideItself) {
  r.fill_pattern();
  const auto clean = r.snapshot();
  make(80, 3, 0, Orientation::vertical, single_frame, box_colours, "Title");
  item("x", 1, 1, 1);
  finish_building();
  ASSERT_EQ(box->right, 80);
  ASSERT_EQ(box->bottom, 5);
  r.engine.show_submenu(*box);
  // Column 1 of the next row would take a right-hand corner written past column 80.
  for (int row = 1; row <= 25; ++row)
    for (int column = 1; column <= 80; ++column) {
      if (column == 80 && row >= 3 && row <= 5) continue;
      const std::size_t at = pc::TextScreen::offset(column - 1, row - 1);
      ASSERT_EQ(r.machine.screen.memory[at], clean[at]) << column << "," << row;
      ASSERT_EQ(r.machine.screen.memory[at + 1], clean[at + 1]) << column << "," << row;
    }
  expect_run(80, 3, "T", 0x1E);  // the header cut to the box's one column, over the corner
  expect_run(80, 4, "\xB3", 0x1F);
  expect_run(80, 5, "\xC0", 0x1F);
  r.engine.hide_submenu(*box);
  EXPECT_EQ(r.snapshot(), clean);
}

}  // namespace
