// The menu's records, their ownership, and the operations that build a menu once at start-up.
#include <algorithm>
#include <deque>
#include <unordered_map>

#include "fakeide/menu/menu.h"

namespace fakeide::menu {

namespace {

// A short string holds at most 255 bytes behind its length byte.
constexpr std::size_t short_string_limit = 255;

std::string short_string(std::string_view text) {
  return std::string(text.substr(0, std::min(text.size(), short_string_limit)));
}

// The block a short string's copy takes: its length byte and its characters.
std::size_t short_string_bytes(std::string_view text) {
  return std::min(text.size(), short_string_limit) + 1;
}

// A level-stack node: the sub-menu and the node below it.
constexpr std::size_t level_node_bytes = 2 * sizeof(void*);

}  // namespace

struct Engine::Storage {
  // Deques keep every record where it was made, so the references between them stay valid.
  std::deque<Menu> menus;
  std::deque<SubMenu> submenus;
  std::deque<Item> items;
  std::unordered_map<const SubMenu*, const Menu*> owner;
};

Engine::Engine(console::Console& console) : console_(console), storage_(std::make_unique<Storage>()) {}
Engine::~Engine() = default;

bool Engine::allocate(std::size_t bytes) {
  if (console_.heap().allocate(bytes)) return true;
  failed_ = true;
  return false;
}

bool Engine::push_level(Menu& menu, SubMenu& sub) {
  if (!allocate(level_node_bytes)) return false;
  menu.level_stack.push_back(&sub);
  return true;
}

void Engine::set_edges(SubMenu& sub, int right, int bottom) const {
  // Kept within 0 ... the screen size: the edges are 8-bit fields, and nothing lies past the screen.
  sub.right = static_cast<std::uint8_t>(std::clamp(right, 0, console_.screen_columns()));
  sub.bottom = static_cast<std::uint8_t>(std::clamp(bottom, 0, console_.screen_rows()));
}

void Engine::clamp_edges(SubMenu& sub) const {
  set_edges(sub, sub.right, sub.bottom);
}

const TextHook* Engine::text_hook_of(const SubMenu& sub) const {
  const auto found = storage_->owner.find(&sub);
  if (found == storage_->owner.end() || !found->second->text_hook) return nullptr;
  return &found->second->text_hook;
}

Menu* Engine::menu_new(const SelectKeys& select_keys, TextHook text_hook) {
  if (failed_ || !allocate(sizeof(Menu))) return nullptr;
  Menu& menu = storage_->menus.emplace_back();
  menu.select_keys = select_keys;
  menu.text_hook = std::move(text_hook);
  under_construction_ = &menu;
  return &menu;
}

void Engine::menu_submenu(std::uint8_t left, std::uint8_t top, std::uint8_t help_row, Orientation orientation,
                          const FrameChars& frame_chars, const Colours& colours, std::string_view header) {
  if (failed_ || !under_construction_) return;
  Menu& menu = *under_construction_;
  if (!allocate(sizeof(SubMenu))) return;
  if (!header.empty() && !allocate(short_string_bytes(header))) return;
  // The node is asked for before the new box is attached, so that a failure leaves no half-made box in
  // the tree.
  if (!allocate(level_node_bytes)) return;

  SubMenu& sub = storage_->submenus.emplace_back();
  storage_->owner[&sub] = &menu;
  if (!header.empty()) sub.header = short_string(header);
  sub.orientation = orientation;
  sub.frame_chars = frame_chars;
  sub.unframed = frame_chars == no_frame;
  sub.left = left;
  sub.top = top;
  sub.help_row = help_row;
  sub.colours = colours;
  const int fw = sub.frame_width();
  const bool horizontal = orientation == Orientation::horizontal;
  set_edges(sub, left - 1 + 4 * fw, horizontal ? top + 2 * fw : top + 2 * fw - 1);

  if (SubMenu* level = menu.current_level(); level && level->current_item)
    level->current_item->submenu = &sub;
  if (!menu.root) menu.root = &sub;
  menu.level_stack.push_back(&sub);
}

void Engine::menu_set_width(std::uint8_t width) {
  if (failed_ || !under_construction_) return;
  SubMenu* sub = under_construction_->current_level();
  if (!sub) return;
  set_edges(*sub, sub->left + width - 1, sub->bottom);
}

void Engine::menu_item(std::string_view text, std::uint8_t position, std::uint8_t hot_position,
                       std::int32_t key, std::string_view help) {
  if (failed_ || !under_construction_) return;
  SubMenu* sub = under_construction_->current_level();
  if (!sub) return;
  if (!allocate(short_string_bytes(text)) || !allocate(short_string_bytes(help)) || !allocate(sizeof(Item)))
    return;

  Item& item = storage_->items.emplace_back();
  item.text = short_string(text);
  item.help = short_string(help);
  item.position = position;
  item.hot_position = hot_position;
  item.key = key;

  // Linked in right after the current item; without one, at the end.
  Item* after = sub->current_item ? sub->current_item : sub->last_item;
  item.prev = after;
  item.next = after ? after->next : sub->first_item;
  (item.prev ? item.prev->next : sub->first_item) = &item;
  (item.next ? item.next->prev : sub->last_item) = &item;
  sub->current_item = &item;

  const int fw = sub->frame_width();
  const int length = static_cast<int>(item.text.size());
  if (sub->orientation == Orientation::horizontal) {
    set_edges(*sub, std::max<int>(sub->right, sub->left + 3 * fw - 2 + position + length), sub->bottom);
  } else {
    set_edges(*sub, std::max<int>(sub->right, sub->left - 1 + length + 4 * fw),
              std::max<int>(sub->bottom, sub->top - 1 + 2 * fw + position));
  }
}

void Engine::menu_pop_level() {
  if (failed_ || !under_construction_ || under_construction_->level_stack.empty()) return;
  under_construction_->level_stack.pop_back();
}

void Engine::menu_reset(Menu* menu) {
  if (failed_ || !menu || !menu->root) return;
  // Depth first without recursion: a deep tree needs no deep call stack.
  std::vector<SubMenu*> pending{menu->root};
  while (!pending.empty()) {
    SubMenu* sub = pending.back();
    pending.pop_back();
    sub->current_item = sub->first_item;
    for (Item* item = sub->first_item; item; item = item->next)
      if (item->submenu) pending.push_back(item->submenu);
  }
}

}  // namespace fakeide::menu
