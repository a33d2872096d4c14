/*
 * Compares the menu tree that build_menu_tree makes with two hand-written tables, one of boxes and
 * one of items. The BuiltTree fixture builds the tree, walks it depth first and numbers the boxes
 * in the order it meets them; that number links a box to its row in part_boxes and an item to its
 * row in expected_items. On top of the tables, tests check layout, wording and the state before
 * first use. Others build their own tree to see that building draws nothing, that a failed
 * allocation is survived, and that typed keys lead to the right menu key.
 */
#include "fakeide/tree/menu_tree.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/keys.h"
#include "fakeide/tree/menu_keys.h"
#include "pc/cp866.h"
#include "tests/support/rig.h"

namespace {

using fakeide::menu::Engine;
using fakeide::menu::Item;
using fakeide::menu::Menu;
using fakeide::menu::SubMenu;
namespace keys = fakeide::menu_keys;

// The box table of fakeide's menu in the form its document prints it: the cells a box covers once drawn,
// frame included ("columns; rows"), its frame, help row, colour bytes in hexadecimal (frame, header, body,
// selected, hot, help and two carried along) and header (UTF-8, empty for none).
struct PartBox {
  // Inclusive ranges counted from 1; a single number stands for a range of one, as in "2-77; 2"
  // for the bar on row 2.
  const char* spans;
  const char* frame;
  // 0 means that the box has no help row, since no screen row has that number.
  int help_row;
  const char* colours;
  std::string_view header;
};

// The position in this array is the box number less 1, so a box added to the tree needs its row at
// the place where the walk meets it.
constexpr PartBox part_boxes[] = {
    {"2-77; 2", "none", 0, "70 70 70 0F 7C 70 70 00", ""},
    {"5-29; 4-8", "single", 1, "70 70 70 0F 70 07 70 00", "ФИЛЕ"},
    {"17-65; 7-21", "single", 0, "2F 2F 2F 2F 2F 70 70 00", ""},
    {"19-60; 8-22", "single", 0, "2F 70 2F 2F 2F 70 70 00", ""},
    {"22-53; 11-17", "single", 0, "2F 70 2F 2F 2F 70 70 00", ""},
    {"15-42; 4-7", "single", 1, "70 07 70 0F 70 0F 70 00", ""},
    {"20-39; 5-12", "single", 1, "50 70 50 70 50 0F 70 00", ""},
    {"20-62; 16-18", "double", 1, "70 2E 03 7F 0B 0E 03 00", ""},
    {"20-63; 16-18", "double", 1, "78 2E 7F 7F 0B 0E 03 00", ""},
    {"20-63; 16-18", "double", 1, "70 2E 03 7F 0B 0E 03 00", ""},
    {"20-64; 16-18", "double", 1, "70 2E 03 7F 0B 0E 03 00", ""},
    {"20-39; 16-18", "double", 1, "70 2E 0A 75 0B 0E 03 00", ""},
    {"23-38; 4-7", "single", 1, "70 70 70 0F 70 0F 70 00", " Кто убегает ?"},
    {"31-48; 4-7", "single", 1, "70 70 70 0F 70 0F 70 00", "Компильнемся ?"},
    {"30-44; 5-16", "single", 1, "30 3F 30 0F 30 07 70 00", "Компиляция в"},
    {"43-57; 4-9", "single", 1, "70 70 70 0F 70 0F 70 00", ""},
    {"40-52; 6-10", "single", 1, "70 70 70 0F 70 0F 70 00", ""},
    {"40-68; 13-15", "double", 1, "6F 70 6F 6F 6F 0F 07 00", ""},
    {"40-69; 13-15", "double", 1, "6F 70 60 6F 6F 0F 07 00", ""},
    {"40-69; 13-15", "double", 1, "6F 70 6F 6F 6F 0F 07 00", ""},
    {"18-53; 6-12", "single", 1, "6F 70 6F 0F 6F 0F 70 00", ""},
    {"17-63; 8-10", "single", 1, "6F 70 6F 0F 6F 0F 70 00", ""},
    {"55-71; 4-7", "single", 1, "70 70 70 0F 70 0F 70 00", ""},
    {"29-60; 5-10", "single", 1, "70 70 70 0B 70 0F 70 00", ""},
    {"29-60; 13-15", "double", 1, "3F 70 31 3F 19 0F 70 00", ""},
    {"29-59; 13-15", "double", 1, "3F 70 70 3F 30 0F 70 00", ""},
    {"29-60; 13-15", "double", 1, "3F 70 03 3F 30 0F 70 00", ""},
    {"29-60; 13-15", "double", 1, "3F 70 30 3F 30 0F 70 00", ""},
    {"32-60; 5-10", "single", 1, "78 2E 78 0A 78 0E 78 00", ""},
    {"32-60; 13-15", "double", 1, "2F 2E 2F 2F 2F 0E 78 00", ""},
    {"32-60; 13-15", "double", 1, "2F 2E 2F 2F 2F 0E 78 00", ""},
    {"32-60; 13-15", "double", 1, "2F 2E 2F 2F 2F 0E 78 00", ""},
    {"32-60; 13-15", "double", 1, "2F 2E 78 2F 2F 0E 78 00", ""},
    {"55-77; 4-17", "single", 1, "70 7F 70 0F 70 0F 70 00", "Какие часы ломаем ?"},
};

// "a-b" or "a": the first and last of a range.
std::pair<int, int> range(std::string_view text) {
  // Without a dash the search gives npos, substr then takes the whole text, and the one number
  // serves as both ends: "2" gives 2 and 2, "29-60" gives 29 and 60.
  const auto dash = text.find('-');
  const std::string first(text.substr(0, dash));
  const std::string last(dash == std::string_view::npos ? first : std::string(text.substr(dash + 1)));
  return {std::stoi(first), std::stoi(last)};
}

struct Span {
  int left, right, top, bottom;
};

// The separator is two characters long, hence the step of 2. "5-29; 4-8" gives left 5, right 29,
// top 4, bottom 8.
Span span_of(std::string_view spans) {
  const auto semicolon = spans.find("; ");
  const auto [left, right] = range(spans.substr(0, semicolon));
  const auto [top, bottom] = range(spans.substr(semicolon + 2));
  return {left, right, top, bottom};
}

// Each byte takes two digits and a blank, so the reading moves on by 3. The 23 characters of a
// colour entry give 8 bytes, read at 0, 3 and so on up to 21.
std::vector<std::uint8_t> bytes_of(std::string_view hex) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t at = 0; at < hex.size(); at += 3)
    bytes.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(at, 2)), nullptr, 16)));
  return bytes;
}

// Top-left, top-right, bottom-left, bottom-right, horizontal, vertical.
std::string_view glyphs_of(std::string_view frame) {
  // Anything but "single" gives the double set, so a box with the frame "none" must be sorted out
  // before the call.
  return frame == "single" ? "┌┐└┘─│" : "╔╗╚╝═║";
}

// The index counts glyphs in the order of glyphs_of: 4 is the horizontal piece, at bytes 12 to 14.
std::string utf8_glyph(std::string_view glyphs, int index) {
  return std::string(glyphs.substr(static_cast<std::size_t>(index) * 3, 3));  // each one takes 3 bytes
}

// Every item, box by box in list order. `text` is the exact text in UTF-8 where the entry quotes it; the
// lines whose wording is free carry only their length, how they begin and how they end instead.
struct ExpectedItem {
  // Positions count from 1, along the row in boxes 1 and 22 and down the lines elsewhere. A key of
  // 0 means the item carries none, and opens is the number of the box below it, or 0.
  int box, position, hot_position, key, opens;
  // Null marks a line of free wording; then only length, begins and ends are checked.
  const char* text;
  // Counted in characters, which equals the bytes of the CP866 text in the tree but not those of
  // the UTF-8 text here.
  std::size_t length;
  // An empty begins or ends matches any text, so it may be left out where nothing is fixed.
  std::string_view begins = "";
  std::string_view ends = "";
};

// An entry reads like this: {15, 1, 2, 80, 0, " EXE-файл", 9} is the first line of box 15, with
// its hot letter at character 2 behind a blank, menu key 80, no box below and 9 characters.
constexpr ExpectedItem expected_items[] = {
    {1, 4, 1, 1, 2, "File", 4},
    {1, 13, 1, 2, 6, "Edit", 4},
    {1, 21, 1, 3, 13, "Run", 3},
    {1, 29, 1, 4, 14, "Compile", 7},
    {1, 41, 1, 5, 16, "Options", 7},
    {1, 53, 1, 6, 23, "Debug", 5},
    {1, 64, 1, 7, 34, "Break/watch", 11},
    {2, 1, 1, 0, 3, "Общая информация", 16},
    {2, 2, 1, 0, 4, "Рецепт приготовления", 20},
    {2, 3, 1, 0, 5, "Компоненты", 10},
    {3, 1, 3, 10, 0, "  ФИЛЕ НАТУРАЛЬНОЕ          ", 28},
    {3, 2, 1, 11, 0, "                    ", 20},
    {3, 3, 1, 12, 0, nullptr, 40, "1. "},
    {3, 4, 4, 13, 0, nullptr, 35, "   "},
    {3, 5, 4, 14, 0, nullptr, 33, "   ", ";"},
    {3, 6, 1, 15, 0, nullptr, 42, "2. Ф. "},
    {3, 7, 4, 16, 0, nullptr, 36, "   "},
    {3, 8, 4, 17, 0, nullptr, 35, "   ", ";"},
    {3, 9, 1, 18, 0, nullptr, 38, "3. Ф. "},
    {3, 10, 4, 19, 0, nullptr, 37, "   ", ";"},
    {3, 11, 1, 20, 0, "                         ", 25},
    {3, 12, 18, 21, 0, "                 Энциклопедический словарь ", 43},
    {3, 13, 23, 22, 0, "                      М.: 1956 г., стр 511", 42},
    {4, 1, 4, 23, 0, "   ФИЛЕ :", 9},
    {4, 2, 1, 24, 0, "                         ", 25},
    {4, 3, 3, 25, 0, nullptr, 35, "  "},
    {4, 4, 1, 26, 0, nullptr, 34},
    {4, 5, 1, 27, 0, nullptr, 35},
    {4, 6, 1, 28, 0, nullptr, 33},
    {4, 7, 1, 29, 0, nullptr, 32},
    {4, 8, 1, 30, 0, nullptr, 38},
    {4, 9, 1, 31, 0, nullptr, 33},
    {4, 10, 1, 32, 0, nullptr, 9, "", "."},
    {4, 11, 1, 33, 0, "                            ", 28},
    {4, 12, 22, 34, 0, "                     \"Кулинария\"", 32},
    {4, 13, 18, 35, 0, "                 Л.: 1961 г., стр 137", 37},
    {5, 1, 3, 36, 0, nullptr, 27, "  ", ","},
    {5, 2, 3, 37, 0, nullptr, 26, "  ", ","},
    {5, 3, 3, 38, 0, nullptr, 25, "  ", ","},
    {5, 4, 3, 39, 0, nullptr, 25, "  ", ","},
    {5, 5, 3, 40, 0, nullptr, 24, "  "},
    {6, 1, 1, 22, 0, "Редактирование", 14},
    {6, 2, 1, 0, 7, "Выбор готовых  EDIT-оров", 24},
    {7, 1, 1, 0, 8, "Бриэ Э.", 7},
    {7, 2, 1, 0, 9, "Ланжо Э.", 8},
    {7, 3, 1, 0, 10, "Э. с Б.ФОНТАНКИ", 15},
    {7, 4, 1, 0, 11, "Э. с м.фонтанки", 15},
    {7, 5, 1, 0, 0, "Э. с Не.Фонтанки", 16},
    {7, 6, 1, 0, 12, "Кульбежна Э.", 12},
    {8, 1, 1, 0, 0, "Поздравляю ! У Вас тоже хороший вкус...", 39},
    {9, 1, 1, 0, 0, "Поздравляю ! У Вас тоже хороший вкус ...", 40},
    {10, 1, 1, 0, 0, "Поздравляю ! У Вас тоже хороший вкус ...", 40},
    {11, 1, 1, 0, 0, "Поздравляю ! У Вас тоже хороший вкус ... ", 41},
    {12, 1, 1, 0, 0, "тел. 462-930 ...", 16},
    {13, 1, 1, 45, 0, "Наверное, Вы", 12},
    {13, 2, 1, 44, 0, "Наверное, Я", 11},
    {14, 1, 6, 0, 15, "     Да !     ", 14},
    {14, 2, 6, 33, 0, "     Нет!     ", 14},
    {15, 1, 2, 80, 0, " EXE-файл", 9},
    {15, 2, 2, 81, 0, " COM-файл", 9},
    {15, 3, 2, 82, 0, " BAT-файл", 9},
    {15, 4, 2, 83, 0, " BAK-файл", 9},
    {15, 5, 2, 84, 0, " BAS-файл", 9},
    {15, 6, 2, 85, 0, " PAS-файл", 9},
    {15, 7, 2, 86, 0, " VAZ-файл", 9},
    {15, 8, 2, 87, 0, " TXT-файл", 9},
    {15, 9, 2, 88, 0, " PC/XT-файл", 11},
    {15, 10, 2, 89, 0, " PC/AT-файл", 11},
    {16, 1, 1, 0, 17, "Select Mode", 11},
    {16, 2, 1, 41, 0, "Set PATH", 8},
    {16, 3, 1, 0, 21, "Set Device", 10},
    {16, 4, 1, 0, 22, "Set Drive", 9},
    {17, 1, 1, 0, 18, "320 x 200", 9},
    {17, 2, 1, 0, 19, "640 x 200", 9},
    {17, 3, 1, 0, 20, "640 x 350", 9},
    {18, 1, 1, 0, 0, "Ответ : 320 x 200 = 64000", 25},
    {19, 1, 1, 0, 0, "Ответ : 640 x 200 = 128000", 26},
    {20, 1, 1, 0, 0, "Ответ : 640 x 350 = 224000", 26},
    {21, 1, 1, 0, 0, "Станок ТС-122-089, ГОСТ 77843-64", 32},
    {21, 2, 1, 0, 0, "Станок ФРС 556-3А, ГОСТ 10023-76", 32},
    {21, 3, 1, 0, 0, "Пресс  РД 86-12,   ГОСТ 23446-32", 32},
    {21, 4, 1, 8, 0, "Винт HD-286/287, 40М  (имп.)", 28},
    {21, 5, 1, 9, 0, "Винт HD-386/387, 104М (имп.)", 28},
    {22, 2, 2, 0, 0, " A ", 3},
    {22, 7, 2, 0, 0, " Бэ ", 4},
    {22, 12, 2, 0, 0, " Сэ ", 4},
    {22, 17, 2, 0, 0, " Дэ ", 4},
    {22, 23, 2, 0, 0, " До ", 4},
    {22, 29, 2, 0, 0, " Ди ", 4},
    {22, 35, 2, 0, 0, " Ду ", 4},
    {22, 41, 2, 0, 0, " Да ", 4},
    {23, 1, 1, 0, 24, "ДЕБУГ  (рус.)", 13},
    {23, 2, 1, 0, 29, "ДЕБАГ  (анг.)", 13},
    {24, 1, 1, 0, 25, "У Вас плохой монитор ?", 22},
    {24, 2, 1, 0, 26, "У Вас дымится процессор ?", 25},
    {24, 3, 1, 0, 27, "У Вас стучит дисковод ?", 23},
    {24, 4, 1, 0, 28, "У Вас скользкая клавиатура ?", 28},
    {25, 1, 9, 0, 0, "        Посмотрим...        ", 28},
    {26, 1, 9, 0, 0, "        Понюхаем...        ", 27},
    {27, 1, 10, 0, 0, "         Послушаем...      ", 27},
    {28, 1, 10, 0, 0, "         Пощупаем...        ", 28},
    {29, 1, 1, 0, 30, "Is your monitor bad ?", 21},
    {29, 2, 1, 0, 31, "Is your processor smoke ?", 25},
    {29, 3, 1, 0, 32, "Is your drive knock ?", 21},
    {29, 4, 1, 0, 33, "Is your keyboard slippy ?", 25},
    {30, 1, 3, 0, 0, "  OK, we shall look...   ", 25},
    {31, 1, 3, 0, 0, "  OK, we shall smell...  ", 25},
    {32, 1, 3, 0, 0, "  OK, we shall listen...", 24},
    {33, 1, 3, 0, 0, "  OK, we shall feel...   ", 25},
    {34, 1, 1, 55, 0, "\"Заря\"        ", 14},
    {34, 2, 1, 55, 0, "\"Рассвет\"     ", 14},
    {34, 3, 1, 55, 0, "\"Восход\"", 8},
    {34, 4, 1, 55, 0, "\"Закат\"", 7},
    {34, 5, 1, 55, 0, "\"Слава\"", 7},
    {34, 6, 1, 55, 0, "\"Слава Труду\"", 13},
    {34, 7, 1, 55, 0, "\"Слава КПСС\"", 12},
    {34, 8, 2, 55, 0, " свои", 5},
    {34, 9, 2, 55, 0, " твои", 5},
    {34, 10, 2, 57, 0, " Московские куранты", 19},
    {34, 11, 2, 56, 0, " Big   Ben", 10},
    {34, 12, 2, 58, 0, " Small Ben", 10},
};

// Characters, not bytes, of a UTF-8 text.
std::size_t to_utf8_length(std::string_view utf8) {
  // Continuation bytes have 10 as their top two bits and are passed over. "ФИЛЕ" is 8 bytes long
  // and counts as 4.
  std::size_t characters = 0;
  for (char c : utf8)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++characters;
  return characters;
}

std::string to_utf8(std::string_view cp866) {
  std::string out;
  // The cast keeps Cyrillic bytes from turning into negative indexes where char is signed.
  for (char c : cp866) pc::append_utf8(out, pc::cp866_unicode[static_cast<std::uint8_t>(c)]);
  return out;
}

// A built tree, and its boxes and items in the order the depth-first walk from the bar meets them,
// which is the order of the box numbers.
struct BuiltTree : ::testing::Test {
  // Has to come before the engine, which is built on the rig's console.
  testing_rig::Rig rig;
  Engine engine{rig.con};
  Menu* menu = nullptr;
  std::vector<SubMenu*> boxes;  // box n at n - 1
  struct Visited {
    int box;
    Item* item;
  };
  std::vector<Visited> items;  // box by box, each box's items in list order

  // The asserts are fatal, and googletest then skips the test body, so the tests may use menu and
  // boxes without checking them for null.
  void SetUp() override {
    fakeide::build_menu_tree(engine, menu);
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(menu->root, nullptr);
    walk(menu->root);
    // Items are gathered only after the walk is complete. Gathering them during the walk would put
    // the items of a submenu between those of its parent, while expected_items lists them box by
    // box.
    for (std::size_t i = 0; i < boxes.size(); ++i)
      for (Item* item = boxes[i]->first_item; item; item = item->next)
        items.push_back({static_cast<int>(i) + 1, item});
  }
  // A box gets its number before the boxes below it: the bar is 1, the box under File is 2, its
  // three submenus are 3 to 5, and the box under Edit comes next as 6. A box reached from two
  // items would be listed twice and upset the count.
  void walk(SubMenu* sub) {
    boxes.push_back(sub);
    for (Item* item = sub->first_item; item; item = item->next)
      if (item->submenu) walk(item->submenu);
  }
  // Gives 0 for null as well as for a box the walk did not meet, which matches the 0 in
  // ExpectedItem for an item that opens nothing.
  int number_of(const SubMenu* sub) const {
    for (std::size_t i = 0; i < boxes.size(); ++i)
      if (boxes[i] == sub) return static_cast<int>(i) + 1;
    return 0;
  }
};

// Each box drawn alone on a screen of marks: it covers its span and nothing else but its help row; its
// frame, header, highlighted and plain items show in their colours; and hiding it brings the marks back.
TEST_F(BuiltTree, EachBoxDrawsOverItsSpanInItsColours) {
  // No box uses the attribute 0x99, so a cell that still equals the mark was not drawn on.
  constexpr pc::Cell mark{0xFE, 0x99};
  // Guards the indexing of part_boxes below.
  ASSERT_EQ(boxes.size(), std::size(part_boxes));
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    SubMenu& sub = *boxes[i];
    const PartBox& want = part_boxes[i];
    SCOPED_TRACE("box " + std::to_string(i + 1));
    const Span span = span_of(want.spans);
    const std::vector<std::uint8_t> colour = bytes_of(want.colours);
    const std::uint8_t frame = colour[0], header = colour[1], body = colour[2], selected = colour[3],
                       hot = colour[4], help = colour[5];

    // Fresh marks for each box keep the remains of an earlier one from counting as drawn.
    rig.machine.screen.fill(mark);
    engine.show_submenu(sub);
    for (int row = 1; row <= 25; ++row)
      for (int column = 1; column <= 80; ++column) {
        const bool inside =
            column >= span.left && column <= span.right && row >= span.top && row <= span.bottom;
        const pc::Cell cell = rig.cell(column, row);
        // The help row lies outside the span and is filled across all 80 columns. It is blank
        // because no item in the tree has a help text.
        if (row == want.help_row) {
          ASSERT_EQ(cell, (pc::Cell{' ', help})) << "help row, column " << column;
        } else {
          // Works both ways: a cell inside the span must have changed, and one outside must not.
          ASSERT_EQ(cell != mark, inside) << "column " << column << ", row " << row;
        }
      }

    auto utf8_at = [&](int column, int row) {
      return to_utf8(std::string(1, char(rig.cell(column, row).character)));
    };
    if (std::string_view(want.frame) == "none") {
      // The bar's first item is at position 4, so the left end of its row is a plain blank in the
      // body colour.
      EXPECT_EQ(rig.cell(span.left, span.top), (pc::Cell{' ', body}));
    } else {
      const std::string_view glyphs = glyphs_of(want.frame);
      EXPECT_EQ(utf8_at(span.left, span.top), utf8_glyph(glyphs, 0));
      EXPECT_EQ(utf8_at(span.right, span.top), utf8_glyph(glyphs, 1));
      EXPECT_EQ(utf8_at(span.left, span.bottom), utf8_glyph(glyphs, 2));
      EXPECT_EQ(utf8_at(span.right, span.bottom), utf8_glyph(glyphs, 3));
      // The horizontal piece is taken from the bottom edge, because the top one may carry the
      // header.
      EXPECT_EQ(utf8_at(span.left + 1, span.bottom), utf8_glyph(glyphs, 4));
      EXPECT_EQ(utf8_at(span.right, span.top + 1), utf8_glyph(glyphs, 5));
      for (int column : {span.left, span.right}) {
        EXPECT_EQ(rig.cell(column, span.top).attribute, frame);
        EXPECT_EQ(rig.cell(column, span.bottom).attribute, frame);
      }
    }

    // The header stands on the top edge in its colour.
    const std::string top_row = to_utf8(rig.text(span.left, span.top, span.right - span.left + 1));
    if (want.header.empty()) {
      EXPECT_FALSE(sub.header.has_value());
    } else {
      // This is an offset in bytes, and a frame glyph takes three of them. Ten glyphs before the
      // header put it at byte 30 but only 10 columns from the left edge, so the next step counts
      // characters.
      const auto at = top_row.find(want.header);
      ASSERT_NE(at, std::string::npos) << top_row;
      const int column = span.left + static_cast<int>(to_utf8_length(top_row.substr(0, at)));
      for (int c = column; c < column + static_cast<int>(to_utf8_length(want.header)); ++c)
        EXPECT_EQ(rig.cell(c, span.top).attribute, header) << "header, column " << c;
    }

    // The first item is highlighted; with the highlight gone it shows in the body colour, its hot letter
    // in the hot colour.
    Item& first = *sub.first_item;
    // Asks the engine where the item stands on the screen, so the colour checks hold for framed
    // and frameless boxes alike.
    const auto layout = engine.item_layout(sub, first);
    const int length = static_cast<int>(layout.display.size());
    for (int c = layout.column; c < layout.column + length; ++c)
      EXPECT_EQ(rig.cell(c, layout.row).attribute, selected) << "highlight, column " << c;
    // The second argument loses the highlight and the third gains it; null means no item on that
    // side.
    engine.move_highlight(sub, &first, nullptr);
    for (int c = layout.column; c < layout.column + length; ++c) {
      // hot_offset counts from 1, so an offset of 1 is the item's first column.
      const bool hot_letter = c == layout.column + layout.hot_offset - 1;
      EXPECT_EQ(rig.cell(c, layout.row).attribute, hot_letter ? hot : body) << "plain, column " << c;
    }
    // Gives the highlight back, so the box is hidden in the state in which it was shown.
    engine.move_highlight(sub, nullptr, &first);
    // Nothing draws the two carried bytes; they travel with the box as given.
    EXPECT_EQ(sub.colours[6], colour[6]);
    EXPECT_EQ(sub.colours[7], colour[7]);

    // Must bring back the help row too, although that lies outside the box; the check covers the
    // whole screen.
    engine.hide_submenu(sub);
    for (int row = 1; row <= 25; ++row)
      for (int column = 1; column <= 80; ++column)
        ASSERT_EQ(rig.cell(column, row), mark) << "after hiding, column " << column << ", row " << row;
  }
}

TEST_F(BuiltTree, EveryItemHasItsPositionHotLetterKeyTextAndBox) {
  // Must hold before the loop, which reads expected_items at the same index.
  ASSERT_EQ(items.size(), std::size(expected_items));
  for (std::size_t i = 0; i < items.size(); ++i) {
    const ExpectedItem& want = expected_items[i];
    const Item& item = *items[i].item;
    SCOPED_TRACE("box " + std::to_string(want.box) + ", item at " + std::to_string(want.position));
    // A wrong number here means that the walk met the boxes in another order than the table, and
    // the checks after it then compare unrelated items.
    EXPECT_EQ(items[i].box, want.box);
    EXPECT_EQ(item.position, want.position);
    EXPECT_EQ(item.hot_position, want.hot_position);
    EXPECT_EQ(item.key, want.key);
    EXPECT_EQ(number_of(item.submenu), want.opens);
    EXPECT_TRUE(item.help.empty());
    // The tree holds CP866, one byte to a character, so the size is the length in characters.
    EXPECT_EQ(item.text.size(), want.length);
    if (want.text) {
      EXPECT_EQ(to_utf8(item.text), want.text);
    }
    const std::string text = to_utf8(item.text);
    EXPECT_TRUE(text.starts_with(want.begins)) << text;
    EXPECT_TRUE(text.ends_with(want.ends)) << text;
  }
}

TEST_F(BuiltTree, FreelyWordedLinesKeepTheirShape) {
  for (const auto& [box, item] : items) {
    // Looked up by box and position instead of by index, so the test does not depend on the order
    // of the table.
    const ExpectedItem* want = nullptr;
    for (const ExpectedItem& e : expected_items)
      if (e.box == box && e.position == item->position) want = &e;
    ASSERT_NE(want, nullptr);
    // A quoted text is already compared in full by the test before this one.
    if (want->text) continue;
    const std::string& text = item->text;
    SCOPED_TRACE("box " + std::to_string(box) + ", line " + std::to_string(item->position));
    // The hot letter is the first character that is not a blank, and no line ends in a blank.
    ASSERT_GE(item->hot_position, 1);
    // hot_position counts from 1 and the string from 0.
    EXPECT_NE(text[item->hot_position - 1], ' ');
    // Applies where begins is empty or all blanks. With three leading blanks and a hot position of
    // 4, the first other character is at index 3.
    if (want->begins.find_first_not_of(' ') == std::string_view::npos) {
      EXPECT_EQ(text.find_first_not_of(' '), static_cast<std::size_t>(item->hot_position - 1));
    }
    EXPECT_NE(text.back(), ' ');
    // Prose has one blank between words; only the ingredients line up their weights with blanks.
    if (box != 5) {
      // The search starts behind the indent, whose own blanks would otherwise count as a double
      // one.
      EXPECT_EQ(text.find("  ", text.find_first_not_of(' ')), std::string::npos) << to_utf8(text);
    }
  }
}

TEST_F(BuiltTree, TheLastIngredientEndsWithoutAComma) {
  // Box 5, as the vector counts from 0.
  const SubMenu& ingredients = *boxes[4];
  EXPECT_NE(ingredients.last_item->text.back(), ',');
  // Stops short of last_item, whose ending is the exception checked above.
  for (const Item* item = ingredients.first_item; item != ingredients.last_item; item = item->next)
    EXPECT_EQ(item->text.back(), ',');
}

TEST_F(BuiltTree, TextsAreLettersDigitsAndSignsOfCodePage866) {
  for (const auto& [box, item] : items) {
    for (char c : item->text) {
      // Without the cast, bytes from 0x80 up could be negative and miss both Cyrillic ranges.
      const auto byte = static_cast<std::uint8_t>(c);
      // Printable ASCII, А-п, р-я, Ё and ё; no control codes, box pieces or other signs.
      const bool letter_or_sign =
          (byte >= 0x20 && byte < 0x7F) || (byte >= 0x80 && byte <= 0xAF) || (byte >= 0xE0 && byte <= 0xF1);
      EXPECT_TRUE(letter_or_sign) << "box " << box << ": byte " << int(byte) << " in " << to_utf8(item->text);
    }
    // Keeps the hot letter within the text; a position beyond the end would name no character.
    EXPECT_LE(item->hot_position, item->text.size()) << "box " << box;
  }
}

TEST_F(BuiltTree, TheBarItemsStartInTheColumnsOfTheStartUpScreen) {
  // The same columns at which the start-up screen's own test expects the words from "File" to
  // "Break/watch". If one side moves, the bar would jump when the menu takes over from the painted
  // screen.
  constexpr int columns[] = {5, 14, 22, 30, 42, 54, 65};
  const SubMenu& bar = *boxes[0];
  int i = 0;
  for (const Item* item = bar.first_item; item; item = item->next, ++i) {
    // Stops an extra item from reading past the end of columns; the count after the loop catches a
    // missing one.
    ASSERT_LT(i, 7);
    const auto layout = engine.item_layout(bar, *item);
    // The bar starts at column 2 and has no frame, so the column is the position plus 1: 4 gives 5
    // and 64 gives 65.
    EXPECT_EQ(layout.column, columns[i]);
    EXPECT_EQ(layout.row, 2);
  }
  EXPECT_EQ(i, 7);
}

TEST_F(BuiltTree, TheSetDriveRowIsThreeRowsHighWithItsItemsOnTheMiddleOne) {
  constexpr int columns[] = {19, 24, 29, 34, 40, 46, 52, 58};
  const SubMenu& drives = *boxes[21];
  // Top and bottom include the frame, which leaves row 9 as the only one for items.
  EXPECT_EQ(drives.top, 8);
  EXPECT_EQ(drives.bottom, 10);
  int i = 0;
  for (const Item* item = drives.first_item; item; item = item->next, ++i) {
    ASSERT_LT(i, 8);
    const auto layout = engine.item_layout(drives, *item);
    // The frame is at column 17, so the column is 17 plus the position: 2 gives 19 and 41 gives
    // 58.
    EXPECT_EQ(layout.column, columns[i]);
    EXPECT_EQ(layout.row, 9);
  }
  EXPECT_EQ(i, 8);
  EXPECT_EQ(drives.first_item->text, " A ") << "the first drive letter is the Latin A";
}

TEST_F(BuiltTree, EveryBoxStartsOnItsFirstItemAndNothingIsOpen) {
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    EXPECT_NE(boxes[i]->first_item, nullptr) << "box " << i + 1;
    // The highlight starts from current_item, and the roads below count their arrow keys from the
    // first item.
    EXPECT_EQ(boxes[i]->current_item, boxes[i]->first_item) << "box " << i + 1;
    // A value here would mean that the box is already on the screen, with the cells under it put
    // aside.
    EXPECT_FALSE(boxes[i]->saved_screen.has_value()) << "box " << i + 1;
    EXPECT_FALSE(boxes[i]->saved_help_row.has_value()) << "box " << i + 1;
  }
  EXPECT_TRUE(menu->level_stack.empty());
  EXPECT_EQ(menu->current_level(), nullptr);
  EXPECT_FALSE(menu->active);
  EXPECT_FALSE(engine.menu_failed());
  EXPECT_TRUE(menu->select_keys.none());
  EXPECT_FALSE(menu->text_hook);
}

TEST(MenuTree, BuildingDrawsNothing) {
  testing_rig::Rig rig;
  for (int row = 0; row < 25; ++row)
    for (int column = 0; column < 80; ++column)
      rig.machine.screen.set_cell(column, row, {static_cast<std::uint8_t>('0' + (column + row) % 10), 0x1E});
  // A full copy taken before the engine exists, so the engine's own construction is held to the
  // same rule as the build.
  const auto before = rig.machine.screen;
  Engine engine{rig.con};
  Menu* menu = nullptr;
  fakeide::build_menu_tree(engine, menu);
  EXPECT_EQ(rig.machine.screen.memory, before.memory);
  EXPECT_EQ(rig.machine.screen.cursor_column, before.cursor_column);
  EXPECT_EQ(rig.machine.screen.cursor_row, before.cursor_row);
  EXPECT_EQ(rig.machine.screen.cursor_shape, before.cursor_shape);
}

TEST(MenuTree, RunningOutOfMemoryAtAnyPointOfTheBuildStopsItQuietly) {
  // The first build runs undisturbed and only counts its allocations; the loop then repeats it
  // once for each of them and makes that one fail.
  std::size_t needed = 0;
  {
    testing_rig::Rig rig;
    Engine engine{rig.con};
    Menu* menu = nullptr;
    fakeide::build_menu_tree(engine, menu);
    needed = rig.con.heap().allocations();
  }
  // The tree has 34 boxes, so a count no higher than that would mean the loop tries too few points
  // to cover the build.
  ASSERT_GT(needed, 34u);
  for (std::size_t nth = 1; nth <= needed; ++nth) {
    // A new rig for each round starts the count of allocations from the beginning, so nth means
    // the same point as in the first build.
    testing_rig::Rig rig;
    rig.con.heap().fail_allocation(nth, true);
    Engine engine{rig.con};
    Menu* menu = nullptr;
    fakeide::build_menu_tree(engine, menu);
    EXPECT_TRUE(engine.menu_failed()) << nth;
    // The menu record is the first allocation; once it exists the caller holds it.
    EXPECT_EQ(menu == nullptr, nth == 1) << nth;
    // Starts at a value other than 0, so that the check below proves menu_choose wrote the 0
    // itself.
    std::uint8_t last_key = 0xFF;
    // No key is typed, so the call has to return because of the failure. It must cope with a null
    // menu too, which is what the first round passes.
    EXPECT_EQ(engine.menu_choose(menu, last_key), 0) << nth;
    EXPECT_EQ(last_key, 0) << nth;
  }
}

// A few roads through the built tree with the keyboard, to the keys that the main loop acts on.
struct Road {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  std::vector<pc::Keystroke> keys;
  // The value that menu_choose returns: the key of the chosen item, or 0 if that item has none.
  int menu_key;
  // The key that ended the choice, kept apart from the result. Esc on the bar still returns the
  // key of the File item, so only this value tells it from a real choice.
  std::uint8_t last_key;
};

// googletest finds this by its name and prints the road's name instead of the raw bytes of the
// struct.
void PrintTo(const Road& road, std::ostream* out) {
  *out << road.name;
}

class Roads : public ::testing::TestWithParam<Road> {};

// Each pair is the character and the scan code. Arrow keys have no character, so theirs is 0 and
// the scan code alone tells them apart.
constexpr pc::Keystroke enter{0x0D, 0x1C}, esc{0x1B, 0x01}, down{0, 0x50}, up{0, 0x48}, right{0, 0x4D};
// The scan code is left at 0, so the engine has to find hot letters by their character.
constexpr pc::Keystroke ch(char c) {
  return {static_cast<std::uint8_t>(c), 0};
}

TEST_P(Roads, LeadToTheirKey) {
  const Road& road = GetParam();
  testing_rig::Rig rig;
  Engine engine{rig.con};
  Menu* menu = nullptr;
  fakeide::build_menu_tree(engine, menu);
  // All keys are queued before the menu starts, and menu_choose then takes them one after another.
  for (const auto& key : road.keys) rig.type({key});
  std::uint8_t last_key = 0;
  EXPECT_EQ(engine.menu_choose(menu, last_key), road.menu_key);
  EXPECT_EQ(last_key, road.last_key);
}

INSTANTIATE_TEST_SUITE_P(
    MenuTree, Roads,
    ::testing::Values(
        Road{"esc_on_the_bar", {esc}, 1, console::key::esc},
        Road{"edit_then_the_first_item", {ch('e'), enter}, keys::edit, console::key::enter},
        Road{"compile_yes_then_exe", {ch('c'), enter, enter}, keys::compile_target(1), console::key::enter},
        Road{"compile_yes_then_bat_by_its_letter",
             {ch('c'), enter, ch('b')},
             keys::compile_target(3),
             console::key::enter},
        Road{"compile_no", {ch('c'), down, enter}, keys::ascii, console::key::enter},
        Road{"file_information_line_13", {enter, enter, up, enter}, keys::edit, console::key::enter},
        Road{
            "file_recipe_line_11", {enter, down, enter, up, up, up, enter}, keys::ascii, console::key::enter},
        Road{"run_me", {ch('r'), down, enter}, keys::screen_runs, console::key::enter},
        Road{"options_set_path", {ch('o'), down, enter}, keys::set_path, console::key::enter},
        Road{"break_watch_small_ben", {ch('b'), up, enter}, keys::small_ben, console::key::enter},
        Road{"editors_fifth_opens_nothing",
             {right, enter, down, enter, down, down, down, down, enter},
             0,
             console::key::enter}),
    [](const ::testing::TestParamInfo<Road>& road) { return std::string(road.param.name); });

}  // namespace
