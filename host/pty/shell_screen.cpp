#include "host/pty/shell_screen.h"

#include <vterm.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace host {

namespace {

constexpr std::uint32_t right_half = static_cast<std::uint32_t>(-1);

CellColour cell_colour(const VTermColor& colour) {
  if ((colour.type & VTERM_COLOR_DEFAULT_MASK) != 0) return {};
  if (VTERM_COLOR_IS_INDEXED(&colour)) return CellColour::indexed(colour.indexed.idx);
  return CellColour::direct({colour.rgb.red, colour.rgb.green, colour.rgb.blue});
}

}  // namespace

struct ShellScreenCallbacks {
  static ShellScreen& screen(void* user) { return *static_cast<ShellScreen*>(user); }

  static int putglyph(VTermGlyphInfo* info, VTermPos pos, void* user) {
    screen(user).put_glyph(info->chars, info->width, info->protected_cell != 0, pos.col, pos.row);
    return 1;
  }
  static int scrollrect(VTermRect rect, int downward, int rightward, void* user) {
    if (rightward == 0 && rect.start_col == 0 && rect.end_col == pc::text_columns &&
        screen(user).scroll_rows(rect.start_row, rect.end_row, downward))
      return 1;
    vterm_scroll_rect(rect, downward, rightward, moverect, erase, user);
    return 1;
  }
  static int moverect(VTermRect dest, VTermRect src, void* user) {
    screen(user).move_cells(dest.start_row, dest.start_col, src.start_row, src.start_col,
                            dest.end_row - dest.start_row, dest.end_col - dest.start_col);
    return 1;
  }
  static int erase(VTermRect rect, int selective, void* user) {
    screen(user).erase(rect.start_row, rect.end_row, rect.start_col, rect.end_col, selective != 0);
    return 1;
  }
  static int setpenattr(VTermAttr attr, VTermValue* value, void* user) {
    CellStyle& pen = screen(user).pen_;
    switch (attr) {
      case VTERM_ATTR_BOLD:
        pen.bold = value->boolean != 0;
        break;
      case VTERM_ATTR_UNDERLINE:
        pen.underline = value->number != VTERM_UNDERLINE_OFF;
        break;
      case VTERM_ATTR_ITALIC:
        pen.italic = value->boolean != 0;
        break;
      case VTERM_ATTR_BLINK:
        pen.blink = value->boolean != 0;
        break;
      case VTERM_ATTR_REVERSE:
        pen.inverse = value->boolean != 0;
        break;
      case VTERM_ATTR_FOREGROUND:
        pen.foreground = cell_colour(value->color);
        break;
      case VTERM_ATTR_BACKGROUND:
        pen.background = cell_colour(value->color);
        break;
      default:
        break;  // strike-through and fonts a cell does not keep
    }
    return 1;
  }
  static int settermprop(VTermProp prop, VTermValue* value, void* user) {
    ShellScreen& s = screen(user);
    switch (prop) {
      case VTERM_PROP_CURSORVISIBLE:
        s.cursor_visible_ = value->boolean != 0;
        break;
      case VTERM_PROP_ALTSCREEN:
        s.buffer_ = value->boolean != 0 ? s.alternate_.get() : s.primary_.get();
        s.add_damage(0, pc::text_rows, 0, pc::text_columns);
        break;
      case VTERM_PROP_REVERSE:
        s.reverse_screen_ = value->boolean != 0;
        s.add_damage(0, pc::text_rows, 0, pc::text_columns);
        break;
      default:
        break;
    }
    return 1;
  }
  static int bell(void* user) {
    ++screen(user).bells_;
    return 1;
  }
  static int setlineinfo(int row, const VTermLineInfo* new_info, const VTermLineInfo* old_info, void* user) {
    // A line that becomes double-width (DECDWL, DECDHL) shows only its left half: the rest is erased.
    if (new_info->doublewidth && (!old_info->doublewidth || new_info->doubleheight != old_info->doubleheight))
      screen(user).erase(row, row + 1, pc::text_columns / 2, pc::text_columns, false);
    return 1;
  }
  static void output(const char* bytes, std::size_t length, void* user) {
    screen(user).replies_.append(bytes, length);
  }
};

namespace {

constexpr VTermStateCallbacks state_callbacks = {
    .putglyph = ShellScreenCallbacks::putglyph,
    .movecursor = nullptr,  // asked for when needed
    .scrollrect = ShellScreenCallbacks::scrollrect,
    .moverect = ShellScreenCallbacks::moverect,
    .erase = ShellScreenCallbacks::erase,
    .initpen = nullptr,
    .setpenattr = ShellScreenCallbacks::setpenattr,
    .settermprop = ShellScreenCallbacks::settermprop,
    .bell = ShellScreenCallbacks::bell,
    .resize = nullptr,                                 // the size stays 80 x 25
    .setlineinfo = ShellScreenCallbacks::setlineinfo,  // the characters of a double-width line show single
};

}  // namespace

std::unique_ptr<ShellScreen> ShellScreen::create(std::string& error) {
  std::unique_ptr<ShellScreen> screen(new ShellScreen);
  screen->vterm_ = vterm_new(pc::text_rows, pc::text_columns);
  if (screen->vterm_ == nullptr) {
    error = "libvterm cannot make a terminal of 80 x 25";
    return nullptr;
  }
  screen->state_ = vterm_obtain_state(screen->vterm_);
  if (screen->state_ == nullptr) {
    error = "libvterm cannot make a terminal's state";
    return nullptr;
  }
  screen->primary_ = std::make_unique<Buffer>();
  screen->alternate_ = std::make_unique<Buffer>();
  for (Buffer* buffer : {screen->primary_.get(), screen->alternate_.get()})
    for (std::size_t row = 0; row < buffer->order.size(); ++row)
      buffer->order[row] = static_cast<std::uint8_t>(row);
  screen->buffer_ = screen->primary_.get();
  vterm_set_utf8(screen->vterm_, 1);
  vterm_output_set_callback(screen->vterm_, ShellScreenCallbacks::output, screen.get());
  vterm_state_set_callbacks(screen->state_, &state_callbacks, screen.get());
  vterm_state_reset(screen->state_, 1);
  screen->erase(0, pc::text_rows, 0, pc::text_columns, false);
  screen->settle();
  return screen;
}

ShellScreen::~ShellScreen() {
  if (vterm_ != nullptr) vterm_free(vterm_);
}

void ShellScreen::feed(std::string_view bytes) {
  guard_.feed(bytes,
              [this](std::string_view piece) { vterm_input_write(vterm_, piece.data(), piece.size()); });
}

void ShellScreen::add_damage(int start_row, int end_row, int start_column, int end_column) {
  // Most damage under a flood falls inside what a scroll already damaged.
  if (start_row >= damage_.start_row && end_row <= damage_.end_row && start_column >= damage_.start_column &&
      end_column <= damage_.end_column)
    return;
  start_row = std::max(start_row, 0);
  end_row = std::min(end_row, pc::text_rows);
  start_column = std::max(start_column, 0);
  end_column = std::min(end_column, pc::text_columns);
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

void ShellScreen::put_glyph(const std::uint32_t* characters, int width, bool protected_cell, int column,
                            int row) {
  if (row < 0 || row >= pc::text_rows || column < 0 || column >= pc::text_columns) return;
  StoredCell& cell = stored(column, row);
  if (width == 1 && characters[0] != 0 && characters[1] == 0) {
    // One character of one column: nearly every glyph of a flood.
    cell.characters[0] = characters[0];
    cell.characters[1] = 0;
    cell.pen = pen_;
    cell.protected_cell = protected_cell;
    if (row < damage_.start_row || row >= damage_.end_row || column - 1 < damage_.start_column ||
        column + 2 > damage_.end_column)
      add_damage(row, row + 1, column - 1, column + 2);
    return;
  }
  std::size_t i = 0;
  for (; i < cell.characters.size() && characters[i] != 0; ++i) cell.characters[i] = characters[i];
  if (i > 0) cell.pen = pen_;
  if (i < cell.characters.size()) cell.characters[i] = 0;
  for (int half = 1; half < width && column + half < pc::text_columns; ++half)
    stored(column + half, row).characters[0] = right_half;
  cell.protected_cell = protected_cell;
  // One column more on each side: a wide character's other half changes its width with it.
  add_damage(row, row + 1, column - 1, column + std::max(width, 1) + 1);
}

void ShellScreen::erase(int start_row, int end_row, int start_column, int end_column, bool selective) {
  start_row = std::max(start_row, 0);
  end_row = std::min(end_row, pc::text_rows);
  start_column = std::max(start_column, 0);
  end_column = std::min(end_column, pc::text_columns);
  // An erased cell takes the pen, as libvterm's screen does it.
  const CellStyle blank = pen_;
  for (int row = start_row; row < end_row; ++row)
    for (int column = start_column; column < end_column; ++column) {
      StoredCell& cell = stored(column, row);
      if (selective && cell.protected_cell) continue;
      cell.characters[0] = 0;
      cell.pen = blank;
      cell.protected_cell = false;
    }
  add_damage(start_row, end_row, start_column - 1, end_column + 1);
}

void ShellScreen::move_cells(int dest_row, int dest_column, int src_row, int src_column, int rows,
                             int columns) {
  if (rows <= 0 || columns <= 0) return;
  const auto inside = [](int row, int column, int n_rows, int n_columns) {
    return row >= 0 && column >= 0 && row + n_rows <= pc::text_rows && column + n_columns <= pc::text_columns;
  };
  if (!inside(dest_row, dest_column, rows, columns) || !inside(src_row, src_column, rows, columns)) return;
  // Row by row in the order that reads each source row before it is overwritten.
  const bool upward = src_row > dest_row;
  for (int n = 0; n < rows; ++n) {
    const int offset = upward ? n : rows - 1 - n;
    Row& to = buffer_->rows[buffer_->order[dest_row + offset]];
    const Row& from = buffer_->rows[buffer_->order[src_row + offset]];
    std::array<StoredCell, pc::text_columns> piece{};
    std::copy_n(from.begin() + src_column, columns, piece.begin());
    std::copy_n(piece.begin(), columns, to.begin() + dest_column);
  }
  add_damage(dest_row, dest_row + rows, dest_column - 1, dest_column + columns + 1);
}

bool ShellScreen::scroll_rows(int start_row, int end_row, int downward) {
  start_row = std::max(start_row, 0);
  end_row = std::min(end_row, pc::text_rows);
  const int height = end_row - start_row;
  if (height <= 0 || downward == 0) return true;
  if (std::abs(downward) >= height) {
    erase(start_row, end_row, 0, pc::text_columns, false);
    return true;
  }
  // The rows trade places by reference; the ones that come free are erased, as a scroll does.
  auto first = buffer_->order.begin() + start_row;
  auto last = buffer_->order.begin() + end_row;
  if (downward > 0) {
    std::rotate(first, first + downward, last);
    erase(end_row - downward, end_row, 0, pc::text_columns, false);
  } else {
    std::rotate(first, last + downward, last);
    erase(start_row, start_row - downward, 0, pc::text_columns, false);
  }
  add_damage(start_row, end_row, 0, pc::text_columns);
  return true;
}

FrameCell ShellScreen::frame_cell(int column, int row) const {
  const StoredCell& cell = stored(column, row);
  FrameCell out;
  out.text = {};
  if (cell.characters[0] == right_half) {
    out.width = CellWidth::wide_right;
  } else {
    for (std::size_t i = 0; i < cell.characters.size() && cell.characters[i] != 0; ++i)
      out.text[i] = static_cast<char32_t>(cell.characters[i]);
    if (column + 1 < pc::text_columns && stored(column + 1, row).characters[0] == right_half)
      out.width = CellWidth::wide_left;
  }
  out.style = cell.pen;
  if (reverse_screen_) out.style.inverse = !out.style.inverse;
  return out;
}

void ShellScreen::settle() {
  if (damage_.start_row >= damage_.end_row) return;
  for (int row = damage_.start_row; row < damage_.end_row; ++row)
    for (int column = damage_.start_column; column < damage_.end_column; ++column) {
      FrameCell converted = frame_cell(column, row);
      // libvterm gives the right half of a wide character no colours of its own: it has its left's.
      if (converted.width == CellWidth::wide_right && column > 0)
        converted.style = cells_.at(column - 1, row).style;
      FrameCell& kept = cells_.at(column, row);
      if (kept == converted) continue;
      kept = converted;
      changes_.set(index(column, row));
    }
  damage_ = {};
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
  vterm_state_get_cursorpos(state_, &position);
  return std::clamp(position.col, 0, pc::text_columns - 1);
}

int ShellScreen::cursor_row() const {
  VTermPos position{};
  vterm_state_get_cursorpos(state_, &position);
  return std::clamp(position.row, 0, pc::text_rows - 1);
}

}  // namespace host
