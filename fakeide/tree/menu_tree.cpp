#include "fakeide/tree/menu_tree.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "fakeide/tree/menu_keys.h"
#include "pc/cp866.h"

namespace fakeide {

namespace {

using pc::operator""_cp866;
namespace keys = menu_keys;
using menu::Orientation;
constexpr Orientation vertical = Orientation::vertical;
constexpr Orientation horizontal = Orientation::horizontal;

// Frame characters in the engine's order: top-left, bottom-left, top-right, bottom-right, horizontal,
// vertical.
constexpr menu::FrameChars no_frame = menu::no_frame;
constexpr menu::FrameChars single_line = {0xDA, 0xC0, 0xBF, 0xD9, 0xC4, 0xB3};  // ┌ └ ┐ ┘ ─ │
constexpr menu::FrameChars double_line = {0xC9, 0xC8, 0xBB, 0xBC, 0xCD, 0xBA};  // ╔ ╚ ╗ ╝ ═ ║

namespace detail {
// Not constexpr: reached only when a text outgrows TreeText, which then fails to compile.
inline void text_longer_than_a_tree_text() {}
}  // namespace detail

// A code page 866 text held by value, so that a row of the table owns its text.
class TreeText {
 public:
  static constexpr std::size_t capacity = 48;

  constexpr TreeText() = default;
  // Implicit, so that a row of the table takes a converted literal as it stands.
  template <std::size_t N>
  consteval TreeText(const pc::Cp866Text<N>& text) {
    if (text.size() > capacity) detail::text_longer_than_a_tree_text();
    std::copy_n(text.bytes.begin(), text.size(), bytes_.begin());
    length_ = text.size();
  }

  constexpr std::string_view view() const { return {bytes_.data(), length_}; }
  constexpr std::size_t size() const { return length_; }

 private:
  std::array<char, capacity> bytes_{};
  std::size_t length_ = 0;
};

// Blanks as a text, for the lines of the entries that are blank throughout.
template <std::size_t Count>
consteval pc::Cp866Text<Count + 1> blanks() {
  pc::Cp866Text<Count + 1> text{};
  std::fill_n(text.bytes.begin(), Count, ' ');
  text.length = Count;
  return text;
}

constexpr int none = 0;

// The eight colour bytes in the order of the table, the first one the most significant.
consteval menu::Colours colours(std::uint64_t bytes) {
  menu::Colours out{};
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<std::uint8_t>(bytes >> (8 * (out.size() - 1 - i)));
  return out;
}

struct ItemRow {
  std::uint8_t position = 0;
  std::uint8_t hot_position = 0;
  std::int32_t key = 0;
  TreeText text;
  int opens = none;        // the number of the box this item opens
  std::size_t length = 0;  // the text's length where the entry states one
};

// A row of the box table.
struct BoxRow {
  std::uint8_t left = 1;
  std::uint8_t top = 1;
  std::uint8_t help_row = 0;
  Orientation orientation = vertical;
  menu::FrameChars frame = no_frame;
  menu::Colours colours{};  // frame, header, body, selected, hot, help, and two carried along
  TreeText header;          // empty: none
  std::uint8_t width = 0;   // 0: no width is set
};

struct Box {
  BoxRow row;
  // Each box's braced item rows become an array of static storage behind this list.
  std::initializer_list<ItemRow> items;
};

// The boxes by number (box n is row n - 1), in the order they are built: depth first, each box right
// after the item that opens it.
constexpr std::array<Box, 34> boxes = {{
    // 1: the menu bar.
    {{2, 2, 0, horizontal, no_frame, colours(0x70'70'70'0F'7C'70'70'00), {}, 76},
     {
         {4, 1, 1, "File"_cp866, 2},
         {13, 1, 2, "Edit"_cp866, 6},
         {21, 1, 3, "Run"_cp866, 13},
         {29, 1, 4, "Compile"_cp866, 14},
         {41, 1, 5, "Options"_cp866, 16},
         {53, 1, 6, "Debug"_cp866, 23},
         {64, 1, 7, "Break/watch"_cp866, 34},
     }},
    // 2: File.
    {{5, 4, 1, vertical, single_line, colours(0x70'70'70'0F'70'07'70'00), "ФИЛЕ"_cp866, 25},
     {
         {1, 1, 0, "Общая информация"_cp866, 3},
         {2, 1, 0, "Рецепт приготовления"_cp866, 4},
         {3, 1, 0, "Компоненты"_cp866, 5},
     }},
    // 3: the dictionary entry; its lines number on from 10, and the last one's number is the edit key.
    {{17, 7, 0, vertical, single_line, colours(0x2F'2F'2F'2F'2F'70'70'00), {}, 49},
     {
         {1, 3, 10, "  ФИЛЕ НАТУРАЛЬНОЕ          "_cp866, none, 28},
         {2, 1, 11, blanks<20>(), none, 20},
         {3, 1, 12, "1. Наиболее нежный кусок мяса, взятый из"_cp866, none, 40},
         {4, 4, 13, "   средней части большой поясничной"_cp866, none, 35},
         {5, 4, 14, "   мышцы говяжьей туши (вырезка);"_cp866, none, 33},
         {6, 1, 15, "2. Ф. рыбное - куски крупных рыб, чищенные"_cp866, none, 42},
         {7, 4, 16, "   от чешуи, плавников, затем снятые"_cp866, none, 36},
         {8, 4, 17, "   с костей, замороженные в формах;"_cp866, none, 35},
         {9, 1, 18, "3. Ф. домашней и дикой птицы - грудные"_cp866, none, 38},
         {10, 4, 19, "   мышцы, отделённые от костей тушки;"_cp866, none, 37},
         {11, 1, 20, blanks<25>(), none, 25},
         {12, 18, 21, "                 Энциклопедический словарь "_cp866, none, 43},
         {13, 23, keys::edit, "                      М.: 1956 г., стр 511"_cp866, none, 42},
     }},
    // 4: the recipe; its lines number on from 23, and line 11's number is the ASCII key.
    {{19, 8, 0, vertical, single_line, colours(0x2F'70'2F'2F'2F'70'70'00), {}, 0},
     {
         {1, 4, 23, "   ФИЛЕ :"_cp866, none, 9},
         {2, 1, 24, blanks<25>(), none, 25},
         {3, 3, 25, "  Из средней части вырезки нарезают"_cp866, none, 35},
         {4, 1, 26, "порции толщиной от 40 до 50 мм, не"_cp866, none, 34},
         {5, 1, 27, "отбивают их, а жарят, как бифштекс."_cp866, none, 35},
         {6, 1, 28, "Отпускают филе на сковороде или в"_cp866, none, 33},
         {7, 1, 29, "баранчике, поливая сверху мясным"_cp866, none, 32},
         {8, 1, 30, "соком и растопленным сливочным маслом,"_cp866, none, 38},
         {9, 1, 31, "с жареным картофелем либо сложным"_cp866, none, 33},
         {10, 1, 32, "гарниром."_cp866, none, 9},
         {11, 1, keys::ascii, blanks<28>(), none, 28},
         {12, 22, 34, "                     \"Кулинария\""_cp866, none, 32},
         {13, 18, 35, "                 Л.: 1961 г., стр 137"_cp866, none, 37},
     }},
    // 5: the ingredients; the weights line up in one column.
    {{22, 11, 0, vertical, single_line, colours(0x2F'70'2F'2F'2F'70'70'00), {}, 32},
     {
         {1, 3, 36, "  Говядина (вырезка) 120 г,"_cp866, none, 27},
         {2, 3, 37, "  Сок мясной         50 г,"_cp866, none, 26},
         {3, 3, 38, "  Жир топлёный       7 г,"_cp866, none, 25},
         {4, 3, 39, "  Масло сливочное    5 г,"_cp866, none, 25},
         {5, 3, 40, "  Гарнир - 150 г, перец."_cp866, none, 24},
     }},
    // 6: Edit.
    {{15, 4, 1, vertical, single_line, colours(0x70'07'70'0F'70'0F'70'00), {}, 0},
     {
         {1, 1, keys::edit, "Редактирование"_cp866},
         {2, 1, 0, "Выбор готовых  EDIT-оров"_cp866, 7},
     }},
    // 7: the editors.
    {{20, 5, 1, vertical, single_line, colours(0x50'70'50'70'50'0F'70'00), {}, 0},
     {
         {1, 1, 0, "Бриэ Э."_cp866, 8},
         {2, 1, 0, "Ланжо Э."_cp866, 9},
         {3, 1, 0, "Э. с Б.ФОНТАНКИ"_cp866, 10},
         {4, 1, 0, "Э. с м.фонтанки"_cp866, 11},
         {5, 1, 0, "Э. с Не.Фонтанки"_cp866},
         {6, 1, 0, "Кульбежна Э."_cp866, 12},
     }},
    // 8 to 12: one answer each.
    {{20, 16, 1, vertical, double_line, colours(0x70'2E'03'7F'0B'0E'03'00), {}, 0},
     {{1, 1, 0, "Поздравляю ! У Вас тоже хороший вкус..."_cp866, none, 39}}},
    {{20, 16, 1, vertical, double_line, colours(0x78'2E'7F'7F'0B'0E'03'00), {}, 0},
     {{1, 1, 0, "Поздравляю ! У Вас тоже хороший вкус ..."_cp866, none, 40}}},
    {{20, 16, 1, vertical, double_line, colours(0x70'2E'03'7F'0B'0E'03'00), {}, 0},
     {{1, 1, 0, "Поздравляю ! У Вас тоже хороший вкус ..."_cp866, none, 40}}},
    {{20, 16, 1, vertical, double_line, colours(0x70'2E'03'7F'0B'0E'03'00), {}, 0},
     {{1, 1, 0, "Поздравляю ! У Вас тоже хороший вкус ... "_cp866, none, 41}}},
    {{20, 16, 1, vertical, double_line, colours(0x70'2E'0A'75'0B'0E'03'00), {}, 0},
     {{1, 1, 0, "тел. 462-930 ..."_cp866, none, 16}}},
    // 13: Run.
    {{23, 4, 1, vertical, single_line, colours(0x70'70'70'0F'70'0F'70'00), " Кто убегает ?"_cp866, 0},
     {
         {1, 1, keys::user_runs, "Наверное, Вы"_cp866},
         {2, 1, keys::screen_runs, "Наверное, Я"_cp866},
     }},
    // 14: Compile.
    {{31, 4, 1, vertical, single_line, colours(0x70'70'70'0F'70'0F'70'00), "Компильнемся ?"_cp866, 0},
     {
         {1, 6, 0, "     Да !     "_cp866, 15},
         {2, 6, keys::ascii, "     Нет!     "_cp866},
     }},
    // 15: the compile targets.
    {{30, 5, 1, vertical, single_line, colours(0x30'3F'30'0F'30'07'70'00), "Компиляция в"_cp866, 0},
     {
         {1, 2, keys::compile_target(1), " EXE-файл"_cp866},
         {2, 2, keys::compile_target(2), " COM-файл"_cp866},
         {3, 2, keys::compile_target(3), " BAT-файл"_cp866},
         {4, 2, keys::compile_target(4), " BAK-файл"_cp866},
         {5, 2, keys::compile_target(5), " BAS-файл"_cp866},
         {6, 2, keys::compile_target(6), " PAS-файл"_cp866},
         {7, 2, keys::compile_target(7), " VAZ-файл"_cp866},
         {8, 2, keys::compile_target(8), " TXT-файл"_cp866},
         {9, 2, keys::compile_target(9), " PC/XT-файл"_cp866},
         {10, 2, keys::compile_target(10), " PC/AT-файл"_cp866},
     }},
    // 16: Options.
    {{43, 4, 1, vertical, single_line, colours(0x70'70'70'0F'70'0F'70'00), {}, 0},
     {
         {1, 1, 0, "Select Mode"_cp866, 17},
         {2, 1, keys::set_path, "Set PATH"_cp866},
         {3, 1, 0, "Set Device"_cp866, 21},
         {4, 1, 0, "Set Drive"_cp866, 22},
     }},
    // 17: Select Mode.
    {{40, 6, 1, vertical, single_line, colours(0x70'70'70'0F'70'0F'70'00), {}, 0},
     {
         {1, 1, 0, "320 x 200"_cp866, 18},
         {2, 1, 0, "640 x 200"_cp866, 19},
         {3, 1, 0, "640 x 350"_cp866, 20},
     }},
    // 18 to 20: one answer each.
    {{40, 13, 1, vertical, double_line, colours(0x6F'70'6F'6F'6F'0F'07'00), {}, 0},
     {{1, 1, 0, "Ответ : 320 x 200 = 64000"_cp866, none, 25}}},
    {{40, 13, 1, vertical, double_line, colours(0x6F'70'60'6F'6F'0F'07'00), {}, 0},
     {{1, 1, 0, "Ответ : 640 x 200 = 128000"_cp866, none, 26}}},
    {{40, 13, 1, vertical, double_line, colours(0x6F'70'6F'6F'6F'0F'07'00), {}, 0},
     {{1, 1, 0, "Ответ : 640 x 350 = 224000"_cp866, none, 26}}},
    // 21: Set Device.
    {{18, 6, 1, vertical, single_line, colours(0x6F'70'6F'0F'6F'0F'70'00), {}, 0},
     {
         {1, 1, 0, "Станок ТС-122-089, ГОСТ 77843-64"_cp866},
         {2, 1, 0, "Станок ФРС 556-3А, ГОСТ 10023-76"_cp866},
         {3, 1, 0, "Пресс  РД 86-12,   ГОСТ 23446-32"_cp866},
         {4, 1, 8, "Винт HD-286/287, 40М  (имп.)"_cp866},
         {5, 1, 9, "Винт HD-386/387, 104М (имп.)"_cp866},
     }},
    // 22: Set Drive, a row; the first letter is the Latin A, the others Cyrillic.
    {{17, 8, 1, horizontal, single_line, colours(0x6F'70'6F'0F'6F'0F'70'00), {}, 0},
     {
         {2, 2, 0, " A "_cp866},
         {7, 2, 0, " Бэ "_cp866},
         {12, 2, 0, " Сэ "_cp866},
         {17, 2, 0, " Дэ "_cp866},
         {23, 2, 0, " До "_cp866},
         {29, 2, 0, " Ди "_cp866},
         {35, 2, 0, " Ду "_cp866},
         {41, 2, 0, " Да "_cp866},
     }},
    // 23: Debug.
    {{55, 4, 1, vertical, single_line, colours(0x70'70'70'0F'70'0F'70'00), {}, 0},
     {
         {1, 1, 0, "ДЕБУГ  (рус.)"_cp866, 24},
         {2, 1, 0, "ДЕБАГ  (анг.)"_cp866, 29},
     }},
    // 24: the Russian complaints.
    {{29, 5, 1, vertical, single_line, colours(0x70'70'70'0B'70'0F'70'00), {}, 0},
     {
         {1, 1, 0, "У Вас плохой монитор ?"_cp866, 25},
         {2, 1, 0, "У Вас дымится процессор ?"_cp866, 26},
         {3, 1, 0, "У Вас стучит дисковод ?"_cp866, 27},
         {4, 1, 0, "У Вас скользкая клавиатура ?"_cp866, 28},
     }},
    // 25 to 28: one answer each.
    {{29, 13, 1, vertical, double_line, colours(0x3F'70'31'3F'19'0F'70'00), {}, 0},
     {{1, 9, 0, "        Посмотрим...        "_cp866, none, 28}}},
    {{29, 13, 1, vertical, double_line, colours(0x3F'70'70'3F'30'0F'70'00), {}, 0},
     {{1, 9, 0, "        Понюхаем...        "_cp866, none, 27}}},
    {{29, 13, 1, vertical, double_line, colours(0x3F'70'03'3F'30'0F'70'00), {}, 32},
     {{1, 10, 0, "         Послушаем...      "_cp866, none, 27}}},
    {{29, 13, 1, vertical, double_line, colours(0x3F'70'30'3F'30'0F'70'00), {}, 0},
     {{1, 10, 0, "         Пощупаем...        "_cp866, none, 28}}},
    // 29: the English complaints.
    {{32, 5, 1, vertical, single_line, colours(0x78'2E'78'0A'78'0E'78'00), {}, 0},
     {
         {1, 1, 0, "Is your monitor bad ?"_cp866, 30},
         {2, 1, 0, "Is your processor smoke ?"_cp866, 31},
         {3, 1, 0, "Is your drive knock ?"_cp866, 32},
         {4, 1, 0, "Is your keyboard slippy ?"_cp866, 33},
     }},
    // 30 to 33: one answer each.
    {{32, 13, 1, vertical, double_line, colours(0x2F'2E'2F'2F'2F'0E'78'00), {}, 0},
     {{1, 3, 0, "  OK, we shall look...   "_cp866, none, 25}}},
    {{32, 13, 1, vertical, double_line, colours(0x2F'2E'2F'2F'2F'0E'78'00), {}, 0},
     {{1, 3, 0, "  OK, we shall smell...  "_cp866, none, 25}}},
    {{32, 13, 1, vertical, double_line, colours(0x2F'2E'2F'2F'2F'0E'78'00), {}, 29},
     {{1, 3, 0, "  OK, we shall listen..."_cp866, none, 24}}},
    {{32, 13, 1, vertical, double_line, colours(0x2F'2E'78'2F'2F'0E'78'00), {}, 0},
     {{1, 3, 0, "  OK, we shall feel...   "_cp866, none, 25}}},
    // 34: Break/watch; the watch names stand between straight double quotes.
    {{55, 4, 1, vertical, single_line, colours(0x70'7F'70'0F'70'0F'70'00), "Какие часы ломаем ?"_cp866, 0},
     {
         {1, 1, keys::watch_chime, "\"Заря\"        "_cp866, none, 14},
         {2, 1, keys::watch_chime, "\"Рассвет\"     "_cp866, none, 14},
         {3, 1, keys::watch_chime, "\"Восход\""_cp866, none, 8},
         {4, 1, keys::watch_chime, "\"Закат\""_cp866, none, 7},
         {5, 1, keys::watch_chime, "\"Слава\""_cp866, none, 7},
         {6, 1, keys::watch_chime, "\"Слава Труду\""_cp866, none, 13},
         {7, 1, keys::watch_chime, "\"Слава КПСС\""_cp866, none, 12},
         {8, 2, keys::watch_chime, " свои"_cp866, none, 5},
         {9, 2, keys::watch_chime, " твои"_cp866, none, 5},
         {10, 2, keys::moscow_chimes, " Московские куранты"_cp866, none, 19},
         {11, 2, keys::big_ben, " Big   Ben"_cp866, none, 10},
         {12, 2, keys::small_ben, " Small Ben"_cp866, none, 10},
     }},
}};

constexpr const Box& box(int number) {
  return boxes[static_cast<std::size_t>(number - 1)];
}

// Every text as long as its entry says, and every hot letter inside its text.
consteval bool texts_fit_their_entries() {
  for (const Box& b : boxes)
    for (const ItemRow& item : b.items) {
      if (item.length != 0 && item.text.size() != item.length) return false;
      if (item.hot_position > item.text.size()) return false;
    }
  return true;
}
static_assert(texts_fit_their_entries(),
              "a text's length differs from its entry, or its hot letter lies past it");

// The depth-first walk from the bar meets the boxes in the order of their numbers, each exactly once.
consteval bool walk_in_number_order(int number, int& next) {
  if (number != next) return false;
  ++next;
  for (const ItemRow& item : box(number).items) {
    if (item.opens == none) continue;
    if (item.opens < 1 || item.opens > static_cast<int>(boxes.size())) return false;
    if (!walk_in_number_order(item.opens, next)) return false;
  }
  return true;
}
consteval bool boxes_numbered_in_building_order() {
  int next = 1;
  return walk_in_number_order(1, next) && next == static_cast<int>(boxes.size()) + 1;
}
static_assert(boxes_numbered_in_building_order(), "the boxes are not numbered in depth-first order");

void build_box(menu::Engine& engine, int number) {
  const Box& b = box(number);
  const BoxRow& row = b.row;
  engine.menu_submenu(row.left, row.top, row.help_row, row.orientation, row.frame, row.colours,
                      row.header.view());
  if (row.width != 0) engine.menu_set_width(row.width);
  for (const ItemRow& item : b.items) {
    engine.menu_item(item.text.view(), item.position, item.hot_position, item.key, {});
    if (item.opens != none) build_box(engine, item.opens);
  }
  engine.menu_pop_level();
}

}  // namespace

void build_menu_tree(menu::Engine& engine, menu::Menu*& menu) {
  menu = engine.menu_new(menu::SelectKeys{}, menu::TextHook{});
  build_box(engine, 1);
  engine.menu_reset(menu);
}

}  // namespace fakeide
