// menu_choose: keys in, through the key table and the command translation, to moves through the open
// levels, until an item is chosen or Esc is pressed on the bar.
#include <optional>

#include "console/keys.h"
#include "fakeide/menu/hot_letters.h"
#include "fakeide/menu/key_matcher.h"
#include "fakeide/menu/menu.h"
#include "fakeide/menu/translation.h"

namespace fakeide::menu {

namespace {

// The last key as callers see it: the character, or for a key without one its scan code with bit 7 set.
std::uint8_t last_key_of(const pc::Keystroke& key) {
  return key.character != 0 ? key.character : static_cast<std::uint8_t>(key.scan_code | 0x80);
}

// Puts the cursor back however the call ends, the machine switching off under it included.
class CursorKeeper {
 public:
  explicit CursorKeeper(console::Console& console) : console_(console), saved_(console.cursor_state()) {}
  ~CursorKeeper() { console_.restore_cursor_state(saved_); }
  CursorKeeper(const CursorKeeper&) = delete;
  CursorKeeper& operator=(const CursorKeeper&) = delete;

 private:
  console::Console& console_;
  console::CursorState saved_;
};

}  // namespace

// One call of menu_choose on one menu.
struct Engine::Run {
  Engine& engine;
  Menu& menu;

  SubMenu& level() const { return *menu.level_stack.back(); }
  SubMenu* parent() const {
    return menu.level_stack.size() < 2 ? nullptr : menu.level_stack[menu.level_stack.size() - 2];
  }
  static std::int32_t key_of(const Item* item) { return item ? item->key : 0; }

  void open(SubMenu& sub) {
    if (engine.push_level(menu, sub)) engine.show_submenu(sub);
  }

  void close_level() {
    engine.hide_submenu(level());
    menu.level_stack.pop_back();
  }

  void step(bool forward) {
    SubMenu& sub = level();
    Item* current = sub.current_item;
    if (!current) return;
    Item* target = forward ? (current->next ? current->next : sub.first_item)
                           : (current->prev ? current->prev : sub.last_item);
    engine.move_highlight(sub, current, target);
  }

  // Closes the current level and steps along the one below, opening what the new item opens.
  void parent_step(bool forward) {
    close_level();
    step(forward);
    if (Item* item = level().current_item; item && item->submenu) open(*item->submenu);
  }

  // Performs an action; the result when the call ends with it.
  std::optional<std::int32_t> perform(Action action) {
    SubMenu& sub = level();
    switch (action) {
      case Action::previous:
      case Action::next:
        step(action == Action::next);
        return std::nullopt;
      case Action::parent_previous:
      case Action::parent_next:
        parent_step(action == Action::parent_next);
        return std::nullopt;
      case Action::first:
      case Action::last:
        engine.move_highlight(sub, sub.current_item,
                              action == Action::first ? sub.first_item : sub.last_item);
        return std::nullopt;
      case Action::select:
        if (!sub.current_item) return std::nullopt;
        if (!sub.current_item->submenu) return sub.current_item->key;
        open(*sub.current_item->submenu);
        return std::nullopt;
      case Action::back:
        if (&sub == menu.root) return key_of(sub.current_item);
        close_level();
        if (Item* item = level().current_item) engine.draw_item(level(), *item);
        return std::nullopt;
      case Action::finish:
        return key_of(sub.current_item);
      case Action::nothing:
      case Action::ask_help:
      case Action::pointer:  // no pointer source is attached to this machine
        return std::nullopt;
    }
    return std::nullopt;
  }

  std::int32_t choose(std::uint8_t& last_key) {
    CursorKeeper cursor(engine.console_);
    engine.console_.hide_cursor();
    if (!menu.active || menu.level_stack.empty()) {
      menu.level_stack.clear();
      if (engine.push_level(menu, *menu.root)) engine.show_submenu(*menu.root);
      menu.active = true;
    } else if (Item* item = level().current_item) {
      engine.draw_item(level(), *item);
    }
    for (;;) {
      if (engine.failed_) break;
      const KeyCommand read = read_command(engine.console_, menu_key_table);
      last_key = last_key_of(read.last);
      Action action = Action::nothing;
      if (menu.select_keys.test(last_key)) {
        action = Action::finish;
      } else if (read.command == Command::plain) {
        const std::uint8_t typed = last_key;
        last_key = console::key::enter;
        if (Item* hot = find_hot_item(level(), typed)) {
          engine.move_highlight(level(), level().current_item, hot);
          action = Action::select;
        }
      } else {
        const SubMenu* below = parent();
        const Item* item = level().current_item;
        action = translate(read.command,
                           {.horizontal = level().orientation == Orientation::horizontal,
                            .has_sub = item && item->submenu,
                            .has_parent = below != nullptr,
                            .parent_horizontal = below && below->orientation == Orientation::horizontal});
      }
      if (const auto result = perform(action)) return *result;
    }
    last_key = 0;
    return 0;
  }
};

std::int32_t Engine::menu_choose(Menu* menu, std::uint8_t& last_key) {
  last_key = 0;
  // A menu that was never given a bar has nothing to show or choose from.
  if (failed_ || !menu || !menu->root) return 0;
  return Run{*this, *menu}.choose(last_key);
}

}  // namespace fakeide::menu
