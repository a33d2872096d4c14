// Item layout and the drawing of a sub-menu straight into the text screen, with the cells under it and
// under its help row kept until it is hidden.
#include <algorithm>

#include "fakeide/menu/menu.h"

namespace fakeide::menu {

namespace {

std::string padded(std::string text, int width) {
  if (static_cast<int>(text.size()) < width) text.resize(static_cast<std::size_t>(width), ' ');
  return text;
}

}  // namespace

ItemLayout Engine::item_layout(const SubMenu& sub, const Item& item) const {
  ItemLayout layout;
  const int fw = sub.frame_width();
  if (sub.orientation == Orientation::horizontal) {
    layout.display = item.text;
    layout.row = sub.top + fw;
    layout.column = sub.left + fw + item.position - 1;
    layout.hot_offset = item.hot_position;
  } else if (!sub.unframed) {
    // One blank before the text and blanks to the full inner width; a longer text is not cut here.
    layout.display = padded(" " + item.text, sub.right - sub.left - 1);
    layout.row = sub.top + 1 + item.position - 1;
    layout.column = sub.left + 1;
    layout.hot_offset = item.hot_position == 0 ? 0 : item.hot_position + 1;
  } else {
    layout.display = padded(item.text, sub.right - sub.left + 1);
    layout.row = sub.top + item.position - 1;
    layout.column = sub.left;
    layout.hot_offset = item.hot_position;
  }
  return layout;
}

void Engine::show_submenu(SubMenu& sub) {
  clamp_edges(sub);
  if (!save_under(sub)) return;
  fill_body(sub);
  draw_outline(sub);
  for (Item* item = sub.first_item; item; item = item->next) draw_item(sub, *item);
}

bool Engine::save_under(SubMenu& sub) {
  const int columns = console_.screen_columns();
  if (sub.help_row != 0) {
    auto saved = console_.save_rectangle(1, sub.help_row, columns, sub.help_row);
    if (!saved) {
      failed_ = true;
      return false;
    }
    sub.saved_help_row = std::move(*saved);
    console_.write_at(std::string(static_cast<std::size_t>(columns), ' '), sub.help_row, 1,
                      console_.adjust_colour(sub.colour(ColourRole::help_colour)));
  }
  auto saved = console_.save_rectangle(sub.left, sub.top, sub.right, sub.bottom);
  if (!saved) {
    failed_ = true;
    return false;
  }
  sub.saved_screen = std::move(*saved);
  return true;
}

void Engine::fill_body(const SubMenu& sub) {
  // A box that starts right of or below the screen's last cell is empty once clamped.
  const int width = sub.right - sub.left + 1;
  if (width <= 0) return;
  const std::string blanks(static_cast<std::size_t>(width), ' ');
  const std::uint8_t body = console_.adjust_colour(sub.colour(ColourRole::body_colour));
  for (int row = sub.top; row <= sub.bottom; ++row) console_.write_at(blanks, row, sub.left, body);
}

void Engine::draw_outline(const SubMenu& sub) {
  const int width = sub.right - sub.left + 1;
  if (width <= 0 || sub.bottom < sub.top || sub.unframed) return;
  const auto [top_left, bottom_left, top_right, bottom_right, horizontal, vertical] = sub.frame_chars;
  const std::uint8_t frame = console_.adjust_colour(sub.colour(ColourRole::frame_colour));
  // A box one column wide has room for its left corners only; the right ones would land past its edge.
  auto edge = [&, horizontal = horizontal](std::uint8_t first, std::uint8_t last) {
    std::string line(1, static_cast<char>(first));
    if (width >= 2)
      line += std::string(static_cast<std::size_t>(width - 2), static_cast<char>(horizontal)) +
              static_cast<char>(last);
    return line;
  };
  console_.write_at(edge(top_left, top_right), sub.top, sub.left, frame);
  for (int row = sub.top + 1; row < sub.bottom; ++row) {
    console_.write_at(std::string(1, static_cast<char>(vertical)), row, sub.left, frame);
    console_.write_at(std::string(1, static_cast<char>(vertical)), row, sub.right, frame);
  }
  console_.write_at(edge(bottom_left, bottom_right), sub.bottom, sub.left, frame);
  if (!sub.header) return;
  const std::string header = sub.header->substr(0, static_cast<std::size_t>(width));
  console_.write_at(header, sub.top, sub.left + (width - static_cast<int>(header.size())) / 2,
                    console_.adjust_colour(sub.colour(ColourRole::header_colour)));
}

void Engine::hide_submenu(SubMenu& sub) {
  if (sub.saved_screen) {
    console_.restore_rectangle(sub.left, sub.top, sub.right, sub.bottom, std::move(*sub.saved_screen));
    sub.saved_screen.reset();
  }
  if (sub.saved_help_row) {
    console_.restore_rectangle(1, sub.help_row, console_.screen_columns(), sub.help_row,
                               std::move(*sub.saved_help_row));
    sub.saved_help_row.reset();
  }
}

void Engine::draw_item(SubMenu& sub, Item& item) {
  const int columns = console_.screen_columns();
  const ItemLayout layout = item_layout(sub, item);
  std::string text = layout.display;
  if (const TextHook* hook = text_hook_of(sub)) text = (*hook)(text, item.key);
  const int row = layout.row;
  const int column = layout.column;
  if (row > console_.screen_rows() || column > columns) return;
  if (column + static_cast<int>(text.size()) > columns + 1)
    text.resize(static_cast<std::size_t>(columns + 1 - column));

  if (&item == sub.current_item) {
    console_.write_at(text, row, column, console_.adjust_colour(sub.colour(ColourRole::selected_colour)));
    console_.place_cursor(column, row);
    if (sub.help_row != 0) {
      // Cut to one screen row: a longer help text would run on into the next row.
      std::string help = padded(item.help, columns);
      help.resize(static_cast<std::size_t>(columns));
      console_.write_at(help, sub.help_row, 1, console_.adjust_colour(sub.colour(ColourRole::help_colour)));
    }
    return;
  }
  const std::uint8_t body = console_.adjust_colour(sub.colour(ColourRole::body_colour));
  const int hot = layout.hot_offset;
  // A hot letter that the screen's edge (or a hook's shorter text) cut off is not drawn.
  if (item.hot_position == 0 || hot < 1 || hot > static_cast<int>(text.size())) {
    console_.write_at(text, row, column, body);
    return;
  }
  const auto h = static_cast<std::size_t>(hot);
  console_.write_at(std::string_view(text).substr(0, h - 1), row, column, body);
  console_.write_at(std::string_view(text).substr(h - 1, 1), row, column + hot - 1,
                    console_.adjust_colour(sub.colour(ColourRole::hot_colour)));
  console_.write_at(std::string_view(text).substr(h), row, column + hot, body);
}

void Engine::move_highlight(SubMenu& sub, Item* old_item, Item* new_item) {
  sub.current_item = new_item;
  if (old_item && old_item != new_item) draw_item(sub, *old_item);
  if (new_item) draw_item(sub, *new_item);
}

}  // namespace fakeide::menu
