#include "host/pty/shell_screen.h"

#include <vterm.h>

#include <algorithm>
#include <utility>

namespace host {

namespace {

CellColour cell_colour(const VTermColor& colour) {
  if ((colour.type & VTERM_COLOR_DEFAULT_MASK) != 0) return {};
  if (VTERM_COLOR_IS_INDEXED(&colour)) return CellColour::indexed(colour.indexed.idx);
  return CellColour::direct({colour.rgb.red, colour.rgb.green, colour.rgb.blue});
}

FrameCell frame_cell(const VTermScreenCell& cell) {
  FrameCell out;
  out.text = {};
  // libvterm marks the right half of a wide character with a character of -1.
  if (cell.chars[0] == static_cast<std::uint32_t>(-1)) {
    out.width = CellWidth::wide_right;
  } else {
    for (std::size_t i = 0; i < FrameCell::max_characters && cell.chars[i] != 0; ++i)
      out.text[i] = static_cast<char32_t>(cell.chars[i]);
    if (cell.width == 2) out.width = CellWidth::wide_left;
  }
  out.style.foreground = cell_colour(cell.fg);
  out.style.background = cell_colour(cell.bg);
  out.style.bold = cell.attrs.bold != 0;
  out.style.italic = cell.attrs.italic != 0;
  out.style.underline = cell.attrs.underline != VTERM_UNDERLINE_OFF;
  out.style.blink = cell.attrs.blink != 0;
  out.style.inverse = cell.attrs.reverse != 0;
  return out;
}

}  // namespace

struct ShellScreenCallbacks {
  static int damage(VTermRect rect, void* user) {
    static_cast<ShellScreen*>(user)->add_damage(rect.start_row, rect.end_row, rect.start_col, rect.end_col);
    return 1;
  }
  static int settermprop(VTermProp prop, VTermValue* value, void* user) {
    if (prop == VTERM_PROP_CURSORVISIBLE)
      static_cast<ShellScreen*>(user)->cursor_visible_ = value->boolean != 0;
    return 1;
  }
  static int bell(void* user) {
    ++static_cast<ShellScreen*>(user)->bells_;
    return 1;
  }
  static void output(const char* bytes, std::size_t length, void* user) {
    static_cast<ShellScreen*>(user)->replies_.append(bytes, length);
  }
};

namespace {

constexpr VTermScreenCallbacks screen_callbacks = {
    .damage = ShellScreenCallbacks::damage,
    .moverect = nullptr,  // a moved area comes as damage
    .movecursor = nullptr,
    .settermprop = ShellScreenCallbacks::settermprop,
    .bell = ShellScreenCallbacks::bell,
    .resize = nullptr,
    .sb_pushline = nullptr,  // no scrollback: what scrolls off the top is gone, as on the PC
    .sb_popline = nullptr,
};

}  // namespace

std::unique_ptr<ShellScreen> ShellScreen::create(std::string& error) {
  std::unique_ptr<ShellScreen> screen(new ShellScreen);
  screen->vterm_ = vterm_new(pc::text_rows, pc::text_columns);
  if (screen->vterm_ == nullptr) {
    error = "libvterm cannot make a terminal of 80 x 25";
    return nullptr;
  }
  screen->screen_ = vterm_obtain_screen(screen->vterm_);
  if (screen->screen_ == nullptr) {
    error = "libvterm cannot make a screen";
    return nullptr;
  }
  vterm_set_utf8(screen->vterm_, 1);
  vterm_output_set_callback(screen->vterm_, ShellScreenCallbacks::output, screen.get());
  vterm_screen_set_callbacks(screen->screen_, &screen_callbacks, screen.get());
  vterm_screen_enable_altscreen(screen->screen_, 1);
  // Damage gathers into one rectangle while bytes run and comes out at the flush after each feed.
  vterm_screen_set_damage_merge(screen->screen_, VTERM_DAMAGE_SCREEN);
  vterm_screen_reset(screen->screen_, 1);
  screen->read_cells(0, pc::text_rows, 0, pc::text_columns);
  return screen;
}

ShellScreen::~ShellScreen() {
  if (vterm_ != nullptr) vterm_free(vterm_);
}

void ShellScreen::feed(std::string_view bytes) {
  vterm_input_write(vterm_, bytes.data(), bytes.size());
}

void ShellScreen::settle() {
  vterm_screen_flush_damage(screen_);
  // Read once for all the damage since the last time: a scroll flushes damage by itself, a line a time.
  if (damage_.start_row < damage_.end_row)
    read_cells(damage_.start_row, damage_.end_row, damage_.start_column, damage_.end_column);
  damage_ = {};
}

void ShellScreen::add_damage(int start_row, int end_row, int start_column, int end_column) {
  if (start_row >= end_row || start_column >= end_column) return;
  if (damage_.start_row >= damage_.end_row) {
    damage_ = {start_row, end_row, start_column, end_column};
    return;
  }
  damage_.start_row = std::min(damage_.start_row, start_row);
  damage_.end_row = std::max(damage_.end_row, end_row);
  damage_.start_column = std::min(damage_.start_column, start_column);
  damage_.end_column = std::max(damage_.end_column, end_column);
}

void ShellScreen::read_cells(int start_row, int end_row, int start_column, int end_column) {
  // One column more on each side: a wide character's other half changes its width with it.
  start_row = std::max(start_row, 0);
  end_row = std::min(end_row, pc::text_rows);
  start_column = std::max(start_column - 1, 0);
  end_column = std::min(end_column + 1, pc::text_columns);
  for (int row = start_row; row < end_row; ++row)
    for (int column = start_column; column < end_column; ++column) {
      VTermScreenCell cell{};
      if (vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell) == 0) continue;
      FrameCell converted = frame_cell(cell);
      // libvterm gives the right half of a wide character no colours of its own: it has its left's.
      if (converted.width == CellWidth::wide_right && column > 0)
        converted.style = cells_.at(column - 1, row).style;
      FrameCell& kept = cells_.at(column, row);
      if (kept == converted) continue;
      kept = converted;
      changes_.set(index(column, row));
    }
}

std::string ShellScreen::take_replies() {
  std::string replies;
  replies.swap(replies_);
  return replies;
}

int ShellScreen::take_bells() {
  return std::exchange(bells_, 0);
}

int ShellScreen::cursor_column() const {
  VTermPos position{};
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
  return std::clamp(position.col, 0, pc::text_columns - 1);
}

int ShellScreen::cursor_row() const {
  VTermPos position{};
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
  return std::clamp(position.row, 0, pc::text_rows - 1);
}

}  // namespace host
