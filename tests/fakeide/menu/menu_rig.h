// A machine with a console and a menu engine, keystrokes by name, and small menus to run.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "fakeide/menu/menu.h"
#include "pc/cp866.h"
#include "tests/support/rig.h"

namespace menu_rig {

using fakeide::menu::Colours;
using fakeide::menu::Engine;
using fakeide::menu::FrameChars;
using fakeide::menu::Item;
using fakeide::menu::Menu;
using fakeide::menu::Orientation;
using fakeide::menu::SubMenu;
using pc::Keystroke;

namespace key {
inline constexpr Keystroke up{0, 0x48}, down{0, 0x50}, left{0, 0x4B}, right{0, 0x4D}, home{0, 0x47},
    end{0, 0x4F}, f1{0, 0x3B}, f2{0, 0x3C}, enter{0x0D, 0x1C}, esc{0x1B, 0x01}, tab{0x09, 0x0F},
    backspace{0x08, 0x0E}, ctrl_break{0, 0}, del{0x7F, 0x0E}, ctrl_q{0x11, 0x10}, ctrl_r{0x12, 0x13},
    ctrl_c{0x03, 0x2E}, ctrl_e{0x05, 0x12}, ctrl_w{0x17, 0x11}, ctrl_x{0x18, 0x2D}, ctrl_z{0x1A, 0x2C},
    ctrl_s{0x13, 0x1F}, ctrl_d{0x04, 0x20};
// A key with a character; the engine looks at the character alone.
constexpr Keystroke ch(unsigned char c) {
  return {c, 0};
}
}  // namespace key

inline constexpr FrameChars single_frame = {0xDA, 0xC0, 0xBF, 0xD9, 0xC4, 0xB3};
inline constexpr FrameChars double_frame = {0xC9, 0xC8, 0xBB, 0xBC, 0xCD, 0xBA};
// frame, header, body, selected, hot, help, and two that are never drawn with
inline constexpr Colours bar_colours = {0x70, 0x70, 0x70, 0x0F, 0x7C, 0x70, 0x70, 0x00};
inline constexpr Colours box_colours = {0x1F, 0x1E, 0x30, 0x4F, 0x3C, 0x2A, 0x70, 0x00};

struct MenuRig : testing_rig::Rig {
  Engine engine{con};

  // The sub-menu that the last menu_submenu call made.
  SubMenu* last_made(Menu* menu) const { return menu ? menu->current_level() : nullptr; }

  // Runs menu_choose on the keys typed; nothing when the keys ran out before the call ended.
  struct Outcome {
    std::int32_t key = 0;
    std::uint8_t last_key = 0;
  };
  std::optional<Outcome> choose(Menu* menu) {
    Outcome out;
    try {
      out.key = engine.menu_choose(menu, out.last_key);
    } catch (const pc::PowerOff&) {
      return std::nullopt;
    }
    return out;
  }

  std::vector<std::uint8_t> snapshot() const {
    return {machine.screen.memory.begin(), machine.screen.memory.end()};
  }
  // Every cell a different character and attribute, so that a misplaced restore shows.
  void fill_pattern() {
    for (int row = 0; row < 25; ++row)
      for (int column = 0; column < 80; ++column)
        machine.screen.set_cell(column, row,
                                {static_cast<std::uint8_t>('!' + (row * 80 + column) % 90),
                                 static_cast<std::uint8_t>((row * 7 + column) % 256)});
  }
};

inline Item* find_item(const SubMenu& sub, std::string_view text) {
  for (Item* item = sub.first_item; item; item = item->next)
    if (item->text == text) return item;
  return nullptr;
}

// A small IDE-like menu: a bar of four entries and pull-downs under three of them.
//
//   bar (unframed row 2): File › file, Edit › edit, Run, Tools › tools
//   file: Open › recent, Drive › drive (a horizontal row), Save, Новый, Bat (position 6), Bak (5), Nothing
//   edit: Undo › undo (Once › deep, Twice), Cut
struct IdeMenu {
  Menu* menu = nullptr;
  std::map<std::string, SubMenu*> box;
};

inline IdeMenu build_ide_menu(Engine& engine, const fakeide::menu::SelectKeys& select_keys = {},
                              fakeide::menu::TextHook hook = {}) {
  using pc::operator""_cp866;
  IdeMenu ide;
  ide.menu = engine.menu_new(select_keys, std::move(hook));
  auto submenu = [&](const char* name, int left, int top, int help_row, Orientation orientation,
                     const FrameChars& frame, const Colours& colours, std::string_view header) {
    const std::size_t depth = ide.menu ? ide.menu->level_stack.size() : 0;
    engine.menu_submenu(static_cast<std::uint8_t>(left), static_cast<std::uint8_t>(top),
                        static_cast<std::uint8_t>(help_row), orientation, frame, colours, header);
    // Only a box that was made (building may have run out of memory).
    if (ide.menu && ide.menu->level_stack.size() > depth) ide.box[name] = ide.menu->current_level();
  };
  auto item = [&](std::string_view text, int position, int hot, int key, std::string_view help = {}) {
    engine.menu_item(text, static_cast<std::uint8_t>(position), static_cast<std::uint8_t>(hot), key, help);
  };
  submenu("bar", 2, 2, 0, Orientation::horizontal, fakeide::menu::no_frame, bar_colours, "");
  engine.menu_set_width(76);
  item("File", 4, 1, 1);
  submenu("file", 5, 4, 1, Orientation::vertical, single_frame, box_colours, "Файл"_cp866);
  item("Open", 1, 1, 10, "Open a file");
  submenu("recent", 20, 5, 1, Orientation::vertical, double_frame, box_colours, "");
  item("First", 1, 1, 50);
  item("Second", 2, 1, 51);
  engine.menu_pop_level();
  item("Drive", 2, 1, 0, "Pick a drive");
  submenu("drive", 17, 8, 1, Orientation::horizontal, single_frame, box_colours, "");
  item(" A ", 2, 2, 20);
  item(" B ", 7, 2, 21);
  item(" C ", 12, 2, 22);
  engine.menu_pop_level();
  item("Save", 3, 1, 11);
  item("Новый"_cp866, 4, 1, 12);
  item("Bat", 6, 1, 70);
  item("Bak", 5, 1, 71);
  item("Nothing", 7, 1, 0);
  engine.menu_pop_level();
  item("Edit", 13, 1, 2);
  submenu("edit", 15, 4, 1, Orientation::vertical, single_frame, box_colours, "");
  item("Undo", 1, 1, 30);
  submenu("undo", 25, 6, 1, Orientation::vertical, single_frame, box_colours, "");
  item("Once", 1, 1, 40);
  submenu("deep", 35, 8, 1, Orientation::vertical, double_frame, box_colours, "");
  item("Deeper", 1, 1, 45);
  engine.menu_pop_level();
  item("Twice", 2, 1, 41);
  engine.menu_pop_level();
  item("Cut", 2, 1, 31);
  engine.menu_pop_level();
  item("Run", 21, 1, 3);
  item("Tools", 29, 1, 4);
  submenu("tools", 30, 4, 1, Orientation::vertical, single_frame, box_colours, "");
  item("Clock", 1, 1, 60);
  engine.menu_pop_level();
  engine.menu_pop_level();
  engine.menu_reset(ide.menu);
  return ide;
}

}  // namespace menu_rig
