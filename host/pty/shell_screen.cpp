#include "host/pty/shell_screen.h"

#include <vterm.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "host/tty/control_sequences.h"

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
    if (rightward == 0 && rect.start_col == 0 && rect.end_col == screen(user).columns_ &&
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
        s.add_damage(0, s.rows_, 0, s.columns_);
        break;
      case VTERM_PROP_REVERSE:
        s.reverse_screen_ = value->boolean != 0;
        s.add_damage(0, s.rows_, 0, s.columns_);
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
  static int resize(int rows, int columns, VTermPos* delta, void* user) {
    // The state layer moves its cursor up with the rows that scrolled away, but not above the top row:
    // libvterm 0.1 would leave it there when text below it scrolled them away, as later versions do not.
    VTermPos cursor{};
    vterm_state_get_cursorpos(screen(user).state_, &cursor);
    delta->row -= std::min(screen(user).resize_buffers(columns, rows), std::max(cursor.row, 0));
    return 1;
  }
  static int setlineinfo(int row, const VTermLineInfo* new_info, const VTermLineInfo* old_info, void* user) {
    // A line that becomes double-width (DECDWL, DECDHL) shows only its left half: the rest is erased.
    ShellScreen& s = screen(user);
    if (new_info->doublewidth && (!old_info->doublewidth || new_info->doubleheight != old_info->doubleheight))
      s.erase(row, row + 1, s.columns_ / 2, s.columns_, false);
    return 1;
  }
  static void output(const char* bytes, std::size_t length, void* user) {
    screen(user).answers_->append(bytes, length);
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
    .resize = ShellScreenCallbacks::resize,
    .setlineinfo = ShellScreenCallbacks::setlineinfo,  // the characters of a double-width line show single
};

}  // namespace

std::unique_ptr<ShellScreen> ShellScreen::create(int columns, int rows, std::string& error) {
  std::unique_ptr<ShellScreen> screen(new ShellScreen);
  screen->columns_ = std::clamp(columns, 1, max_columns);
  screen->rows_ = std::clamp(rows, 1, max_rows);
  screen->guard_.set_size(screen->columns_, screen->rows_);
  screen->vterm_ = vterm_new(screen->rows_, screen->columns_);
  if (screen->vterm_ == nullptr) {
    error = "libvterm cannot make a terminal of " + std::to_string(screen->columns_) + " x " +
            std::to_string(screen->rows_);
    return nullptr;
  }
  screen->state_ = vterm_obtain_state(screen->vterm_);
  if (screen->state_ == nullptr) {
    error = "libvterm cannot make a terminal's state";
    return nullptr;
  }
  screen->primary_ = std::make_unique<Buffer>(screen->blank_buffer(screen->columns_, screen->rows_));
  screen->alternate_ = std::make_unique<Buffer>(screen->blank_buffer(screen->columns_, screen->rows_));
  screen->buffer_ = screen->primary_.get();
  screen->cells_ = Frame(screen->columns_, screen->rows_);
  screen->changes_.assign((screen->cells_.columns() * static_cast<std::size_t>(screen->rows_) + 63) / 64, 0);
  vterm_set_utf8(screen->vterm_, 1);
  vterm_output_set_callback(screen->vterm_, ShellScreenCallbacks::output, screen.get());
  vterm_state_set_callbacks(screen->state_, &state_callbacks, screen.get());
  vterm_state_reset(screen->state_, 1);
  screen->erase(0, screen->rows_, 0, screen->columns_, false);
  screen->settle();
  return screen;
}

ShellScreen::~ShellScreen() {
  if (vterm_ != nullptr) vterm_free(vterm_);
}

void ShellScreen::feed(std::string_view bytes) {
  guard_.feed(bytes, [this](std::string_view piece, VtGuard::Piece kind) {
    if (kind == VtGuard::Piece::plain_lines) piece = skip_scrolled_away(piece);
    vterm_input_write(vterm_, piece.data(), piece.size());
  });
}

std::string_view ShellScreen::skip_scrolled_away(std::string_view lines) {
  // Lines that scroll away unseen need no parsing, as a terminal's jump scroll draws none of them.
  // The run is cut after a CR LF with at least a screen's line feeds on either side. Before the cut
  // they bring the cursor to the bottom row (of a scroll region that is the whole screen, and so holds
  // the cursor) and scroll a fresh row in; after it they scroll every row away again. All that the
  // lines before the cut leave behind is then the cursor at column 0 of the bottom row, with no wrap
  // pending and nothing to combine with: what a CR and a screen's line feeds leave too.
  // On a row of one column (of a screen so narrow, or its double-width line) a wrap stays pending after
  // a CR, which does not move the cursor.
  if (columns_ < 4) return lines;
  const auto rows = static_cast<std::size_t>(rows_);
  std::size_t after = 0;
  std::size_t at = lines.size();
  while (at > 0 && after < rows)
    if (lines[--at] == '\n') ++after;
  std::size_t cut = std::string_view::npos;
  while (cut == std::string_view::npos && at > 1) {
    --at;
    if (lines[at] == '\n' && lines[at - 1] == '\r') cut = at + 1;
  }
  if (cut == std::string_view::npos ||
      static_cast<std::size_t>(
          std::count(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(cut), '\n')) < rows ||
      !scroll_region_is_screen())
    return lines;
  if (scroll_away_.size() != rows + 1) scroll_away_ = '\r' + std::string(rows, '\n');
  vterm_input_write(vterm_, scroll_away_.data(), scroll_away_.size());
  // A character of the lines took up a single shift (SS2, SS3) waiting for it: so does one here, in
  // the bottom row that the lines after the cut scroll away.
  const auto cut_at = lines.begin() + static_cast<std::ptrdiff_t>(cut);
  if (std::any_of(lines.begin(), cut_at, [](char byte) { return byte != '\r' && byte != '\n'; })) {
    constexpr std::string_view taken_shift = " \r";
    vterm_input_write(vterm_, taken_shift.data(), taken_shift.size());
  }
  return lines.substr(cut);
}

bool ShellScreen::scroll_region_is_screen() {
  // libvterm says its margins only as a DECRQSS answer, and answers at once.
  std::string answers;
  answers_ = &answers;
  constexpr std::string_view ask = "\x1bP$qr\x1b\\\x1bP$qs\x1b\\";
  vterm_input_write(vterm_, ask.data(), ask.size());
  answers_ = &replies_;
  return answers.find("1$r1;" + std::to_string(rows_) + 'r') != std::string::npos &&
         answers.find("1$r1;" + std::to_string(columns_) + 's') != std::string::npos;
}

ShellScreen::Buffer ShellScreen::blank_buffer(int columns, int rows) const {
  StoredCell blank;
  blank.pen = pen_;
  Buffer buffer{
      std::vector<StoredCell>(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows), blank),
      std::vector<int>(static_cast<std::size_t>(rows))};
  for (int row = 0; row < rows; ++row) buffer.order[static_cast<std::size_t>(row)] = row;
  return buffer;
}

void ShellScreen::resize(int columns, int rows) {
  columns = std::clamp(columns, 1, max_columns);
  rows = std::clamp(rows, 1, max_rows);
  if (columns == columns_ && rows == rows_) return;
  const bool smaller = columns < columns_ || rows < rows_;
  // What the feeds did stands in the cells at the old size, so that every change is told.
  settle();
  guard_.set_size(columns, rows);
  vterm_set_size(vterm_, rows, columns);
  if (!smaller) return;
  // libvterm 0.1 keeps the scroll region's top and the saved cursor (DECSC's, or the main screen's
  // under the alternate one) where a smaller screen no longer reaches, and would then write outside its
  // memory. As xterm does on a resize, the region becomes the whole screen (DECSTBM without parameters,
  // which homes the cursor); the cursor goes back (CUP) and is saved there (DECSC).
  VTermPos cursor{};
  vterm_state_get_cursorpos(state_, &cursor);
  std::string fix(control::csi);
  fix += 'r';
  fix += control::csi;
  fix += std::to_string(cursor.row + 1) + ';' + std::to_string(cursor.col + 1);
  fix += control::cursor_position_final;
  fix += control::save_cursor;
  vterm_input_write(vterm_, fix.data(), fix.size());
}

int ShellScreen::resize_buffers(int columns, int rows) {
  // As libvterm's screen layer: on the main screen, when the cursor or any text would fall below the
  // new bottom, the lines above scroll away first, as far as that needs.
  int scrolled = 0;
  if (buffer_ == primary_.get() && rows < rows_) {
    VTermPos cursor{};
    vterm_state_get_cursorpos(state_, &cursor);
    int row = rows_ - 1;
    for (; row >= rows; --row) {
      const StoredCell* cells = row_cells(*buffer_, row);
      if (row == cursor.row || std::any_of(cells, cells + columns_,
                                           [](const StoredCell& cell) { return cell.characters[0] != 0; }))
        break;
    }
    scrolled = std::max(row + 1 - rows, 0);
    std::rotate(buffer_->order.begin(), buffer_->order.begin() + scrolled, buffer_->order.end());
  }
  const int kept_columns = std::min(columns, columns_);
  const int kept_rows = std::min(rows, rows_);
  for (Buffer* buffer : {primary_.get(), alternate_.get()}) {
    Buffer resized = blank_buffer(columns, rows);
    for (int row = 0; row < kept_rows; ++row)
      std::copy_n(row_cells(*buffer, row), kept_columns,
                  resized.cells.begin() + static_cast<std::ptrdiff_t>(row) * columns);
    *buffer = std::move(resized);
  }
  // The cells as last settled keep their places, and so do their changes not yet taken; new cells
  // differ from anything the shell shows, and the whole screen is looked at again.
  Frame cells(columns, rows);
  std::vector<std::uint64_t> changes(
      (static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows) + 63) / 64);
  for (int row = 0; row < kept_rows; ++row)
    for (int column = 0; column < kept_columns; ++column) {
      cells.at(column, row) = cells_.at(column, row);
      const std::size_t from = index(column, row);
      const auto to = static_cast<std::size_t>(row * columns + column);
      if ((changes_[from / 64] >> (from % 64) & 1) != 0) changes[to / 64] |= std::uint64_t{1} << (to % 64);
    }
  cells_ = std::move(cells);
  changes_ = std::move(changes);
  columns_ = columns;
  rows_ = rows;
  damage_ = {};
  add_damage(0, rows_, 0, columns_);
  return scrolled;
}

void ShellScreen::add_damage(int start_row, int end_row, int start_column, int end_column) {
  // Most damage under a flood falls inside what a scroll already damaged.
  if (start_row >= damage_.start_row && end_row <= damage_.end_row && start_column >= damage_.start_column &&
      end_column <= damage_.end_column)
    return;
  start_row = std::max(start_row, 0);
  end_row = std::min(end_row, rows_);
  start_column = std::max(start_column, 0);
  end_column = std::min(end_column, columns_);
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
  if (row < 0 || row >= rows_ || column < 0 || column >= columns_) return;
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
  for (int half = 1; half < width && column + half < columns_; ++half)
    stored(column + half, row).characters[0] = right_half;
  cell.protected_cell = protected_cell;
  // One column more on each side: a wide character's other half changes its width with it.
  add_damage(row, row + 1, column - 1, column + std::max(width, 1) + 1);
}

void ShellScreen::erase(int start_row, int end_row, int start_column, int end_column, bool selective) {
  start_row = std::max(start_row, 0);
  end_row = std::min(end_row, rows_);
  start_column = std::max(start_column, 0);
  end_column = std::min(end_column, columns_);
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
  const auto inside = [this](int row, int column, int n_rows, int n_columns) {
    return row >= 0 && column >= 0 && row + n_rows <= rows_ && column + n_columns <= columns_;
  };
  if (!inside(dest_row, dest_column, rows, columns) || !inside(src_row, src_column, rows, columns)) return;
  // Row by row in the order that reads each source row before it is overwritten, and within a row
  // (a move sideways) from the end that is written first.
  const bool upward = src_row > dest_row;
  for (int n = 0; n < rows; ++n) {
    const int offset = upward ? n : rows - 1 - n;
    StoredCell* to = row_cells(*buffer_, dest_row + offset) + dest_column;
    const StoredCell* from = row_cells(*buffer_, src_row + offset) + src_column;
    if (to < from)
      std::copy(from, from + columns, to);
    else
      std::copy_backward(from, from + columns, to + columns);
  }
  add_damage(dest_row, dest_row + rows, dest_column - 1, dest_column + columns + 1);
}

bool ShellScreen::scroll_rows(int start_row, int end_row, int downward) {
  start_row = std::max(start_row, 0);
  end_row = std::min(end_row, rows_);
  const int height = end_row - start_row;
  if (height <= 0 || downward == 0) return true;
  if (std::abs(downward) >= height) {
    erase(start_row, end_row, 0, columns_, false);
    return true;
  }
  // The rows trade places by reference; the ones that come free are erased, as a scroll does.
  auto first = buffer_->order.begin() + start_row;
  auto last = buffer_->order.begin() + end_row;
  if (downward > 0) {
    std::rotate(first, first + downward, last);
    erase(end_row - downward, end_row, 0, columns_, false);
  } else {
    std::rotate(first, last + downward, last);
    erase(start_row, start_row - downward, 0, columns_, false);
  }
  add_damage(start_row, end_row, 0, columns_);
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
    if (column + 1 < columns_ && stored(column + 1, row).characters[0] == right_half)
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
      mark_changed(index(column, row));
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
  return std::clamp(position.col, 0, columns_ - 1);
}

int ShellScreen::cursor_row() const {
  VTermPos position{};
  vterm_state_get_cursorpos(state_, &position);
  return std::clamp(position.row, 0, rows_ - 1);
}

}  // namespace host
