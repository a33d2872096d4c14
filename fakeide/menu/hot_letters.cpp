#include "fakeide/menu/hot_letters.h"

namespace fakeide::menu {

Item* find_hot_item(const SubMenu& sub, std::uint8_t typed) {
  if (typed < 0x20 || typed > 0x7F) return nullptr;
  const std::uint8_t wanted = fold_hot_letter(typed);
  for (Item* item = sub.first_item; item; item = item->next) {
    // A hot position past the text names no letter.
    if (item->hot_position == 0 || item->hot_position > item->text.size()) continue;
    if (fold_hot_letter(static_cast<std::uint8_t>(item->text[item->hot_position - 1u])) == wanted)
      return item;
  }
  return nullptr;
}

}  // namespace fakeide::menu
