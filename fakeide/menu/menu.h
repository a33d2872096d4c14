// The pull-down menu engine: menus of sub-menus (the bar, pull-downs, rows of choices) and their items,
// the operations that build them, the drawing of a sub-menu with the screen saved under it, and
// menu_choose, which runs a built menu from the keyboard.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"

namespace fakeide::menu {

// top_left, bottom_left, top_right, bottom_right, horizontal, vertical; six FFh bytes: no frame.
using FrameChars = std::array<std::uint8_t, 6>;
inline constexpr FrameChars no_frame = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// Attributes by role; bytes 6 and 7 are carried, never drawn with.
using Colours = std::array<std::uint8_t, 8>;
enum class ColourRole : std::uint8_t {
  frame_colour = 0,
  header_colour = 1,
  body_colour = 2,
  selected_colour = 3,
  hot_colour = 4,
  help_colour = 5,
};

enum class Orientation : std::uint8_t { vertical = 0, horizontal = 1 };

// Passed every item's display string and key before it is drawn; returns the string to draw.
using TextHook = std::function<std::string(std::string_view display, std::int32_t key)>;
// Codes of the last key that choose the current item at once.
using SelectKeys = std::bitset<256>;

struct SubMenu;

struct Item {
  std::uint8_t position = 0;
  std::uint8_t hot_position = 0;
  std::int32_t key = 0;
  std::string text;  // code page 866
  std::string help;
  Item* next = nullptr;
  Item* prev = nullptr;
  SubMenu* submenu = nullptr;
};

struct SubMenu {
  std::uint8_t left = 0, top = 0, right = 0, bottom = 0;
  std::uint8_t help_row = 0;
  Orientation orientation = Orientation::vertical;
  FrameChars frame_chars{};
  Colours colours{};
  bool unframed = false;
  std::optional<std::string> header;
  Item* first_item = nullptr;
  Item* last_item = nullptr;
  Item* current_item = nullptr;
  std::optional<console::CellBuffer> saved_help_row;
  std::optional<console::CellBuffer> saved_screen;

  std::uint8_t colour(ColourRole role) const { return colours[static_cast<std::size_t>(role)]; }
  int frame_width() const { return unframed ? 0 : 1; }
};

struct Menu {
  SubMenu* root = nullptr;
  // Open (or, while building, being filled) sub-menus; back() is the current level.
  std::vector<SubMenu*> level_stack;
  TextHook text_hook;
  SelectKeys select_keys;
  bool active = false;

  SubMenu* current_level() const { return level_stack.empty() ? nullptr : level_stack.back(); }
};

// Where an item stands on the screen and what is drawn there.
struct ItemLayout {
  std::string display;  // S
  int row = 0;          // y
  int column = 0;       // x
  int hot_offset = 0;   // h, 1-based inside display; 0 = none
};

class Engine {
 public:
  explicit Engine(console::Console& console);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Building. Every call does nothing once menu_failed() is set.
  Menu* menu_new(const SelectKeys& select_keys, TextHook text_hook);
  void menu_submenu(std::uint8_t left, std::uint8_t top, std::uint8_t help_row, Orientation orientation,
                    const FrameChars& frame_chars, const Colours& colours, std::string_view header);
  void menu_set_width(std::uint8_t width);
  void menu_item(std::string_view text, std::uint8_t position, std::uint8_t hot_position, std::int32_t key,
                 std::string_view help);
  void menu_pop_level();
  void menu_reset(Menu* menu);

  // Drawing.
  ItemLayout item_layout(const SubMenu& sub, const Item& item) const;
  void show_submenu(SubMenu& sub);
  void hide_submenu(SubMenu& sub);
  void draw_item(SubMenu& sub, Item& item);
  void move_highlight(SubMenu& sub, Item* old_item, Item* new_item);

  // Interaction: the key of the chosen item; last_key as the menu's callers read it.
  std::int32_t menu_choose(Menu* menu, std::uint8_t& last_key);

  bool menu_failed() const { return failed_; }
  console::Console& console() { return console_; }

 private:
  struct Storage;
  struct Run;

  // Asks the heap for a block; menu_failed is set when it has none.
  bool allocate(std::size_t bytes);
  // Pushes a level-stack node; false, with menu_failed set, when the node cannot be allocated.
  bool push_level(Menu& menu, SubMenu& sub);
  // Cuts the right and bottom edges at the last screen column and row.
  void clamp_edges(SubMenu& sub) const;
  void set_edges(SubMenu& sub, int right, int bottom) const;
  // The three steps of show_submenu: keep the cells under the box and its help row (false, with
  // menu_failed set, when there is no memory for them), blank the box in its body colour, and draw its
  // frame and header.
  bool save_under(SubMenu& sub);
  void fill_body(const SubMenu& sub);
  void draw_outline(const SubMenu& sub);
  // The hook of the menu that `sub` belongs to, or none.
  const TextHook* text_hook_of(const SubMenu& sub) const;

  console::Console& console_;
  std::unique_ptr<Storage> storage_;  // owns every menu, sub-menu and item for the life of the engine
  Menu* under_construction_ = nullptr;
  bool failed_ = false;
};

}  // namespace fakeide::menu
