#include "host/terminal/frame_writer.h"

#include <algorithm>
#include <cstring>

#include "host/terminal/control_sequences.h"
#include "pc/cp866.h"

namespace host {

namespace {

constexpr int default_attribute = 0x100;  // SGR 0: the terminal's own colours, which no VGA cell has

// ECMA-48 control sequences.
const std::string csi(control::csi);
using control::begin_synchronized;
using control::end_synchronized;
using control::hide_cursor;
constexpr std::string_view show_cursor_sequence = control::show_cursor;

// CSI n and the final byte, with n left out where it is the default of 1.
std::string csi_count(int n, char final_byte) {
  return n == 1 ? csi + final_byte : csi + std::to_string(n) + final_byte;
}

// The horizontal move from column `from` (-1: not known) to `to` on the same row.
std::string horizontal(int from, int to) {
  std::string best = to == 0 ? std::string("\r") : csi_count(to + 1, 'G');  // CR, CHA
  const auto consider = [&](std::string candidate) {
    if (candidate.size() < best.size()) best = std::move(candidate);
  };
  // Appended rather than "\r" + ...: GCC 12 at -O3 warns falsely of overlapping copies in the latter.
  if (to > 0) consider(std::string("\r").append(csi_count(to, 'C')));
  if (from < 0) return best;
  if (from == to) return {};
  if (to > from) consider(csi_count(to - from, 'C'));  // CUF
  if (to < from) {
    consider(csi_count(from - to, 'D'));                                                   // CUB
    if (from - to <= 3) consider(std::string(static_cast<std::size_t>(from - to), '\b'));  // BS
  }
  return best;
}

// The vertical move from row `from` to `to`, keeping the column. LF moves down without a carriage
// return because raw mode has turned output processing off, and never scrolls since rows 1-25 fit.
std::string vertical(int from, int to) {
  if (from == to) return {};
  if (to > from) {
    std::string best = csi_count(to - from, 'B');  // CUD
    if (to - from < static_cast<int>(best.size()))
      best = std::string(static_cast<std::size_t>(to - from), '\n');
    return best;
  }
  if (from - to == 1) return "\x1bM";  // RI: it scrolls only at the top margin, which row 0 is
  return csi_count(from - to, 'A');    // CUU
}

int cell_width_bytes(std::uint8_t character) {
  std::string s;
  pc::append_utf8(s, pc::cp866_unicode[character]);
  return static_cast<int>(s.size());
}

}  // namespace

FrameWriter::FrameWriter(ColourDepth depth) {
  for (int i = 0; i < 16; ++i) foreground_[static_cast<std::size_t>(i)] = colour_parameters(i, false, depth);
  for (int i = 0; i < 8; ++i) background_[static_cast<std::size_t>(i)] = colour_parameters(i, true, depth);
}

void FrameWriter::invalidate() {
  known_ = false;
  column_ = -1;
  row_ = -1;
  attribute_ = -1;
  cursor_shown_ = -1;
}

bool FrameWriter::differs(const pc::TextScreen& screen) const {
  if (!known_ || screen.memory != last_) return true;
  const bool visible = screen.cursor_visible();
  if (visible != cursor_was_visible_) return true;
  return visible && (std::min<int>(screen.cursor_column, pc::text_columns - 1) != cursor_was_column_ ||
                     std::min<int>(screen.cursor_row, pc::text_rows - 1) != cursor_was_row_);
}

std::string FrameWriter::move(int column, int row) const {
  // CUP with its defaults left out: CSI H, CSI r H, CSI ; c H.
  std::string best = csi;
  if (row > 0) best += std::to_string(row + 1);
  if (column > 0) best += ';' + std::to_string(column + 1);
  best += 'H';
  if (row_ < 0) return best;
  const auto consider = [&](std::string candidate) {
    if (candidate.size() < best.size()) best = std::move(candidate);
  };
  // From a column that is not known (after the last column, where terminals differ on the pending
  // wrap), only an absolute column move is safe, and it must come first.
  consider(horizontal(column_, column) + vertical(row_, row));
  if (column_ >= 0) consider(vertical(row_, row) + horizontal(column_, column));
  return best;
}

void FrameWriter::move_to(int column, int row, std::string& out) {
  if (column == column_ && row == row_) return;
  out += move(column, row);
  column_ = column;
  row_ = row;
}

void FrameWriter::set_attribute(std::uint8_t attribute, std::string& out) {
  if (attribute_ == attribute) return;
  const int foreground = attribute & 0x0F;
  const int background = (attribute >> 4) & 0x07;  // bit 7 is blink, not intensity
  const bool blink = (attribute & 0x80) != 0;
  std::string parameters;
  const auto add = [&](std::string_view p) {
    if (!parameters.empty()) parameters += ';';
    parameters += p;
  };
  if (attribute_ < 0 || attribute_ == default_attribute) {
    if (attribute_ < 0) add("0");  // from an unknown state, reset everything first
    if (blink) add("5");
    add(foreground_[static_cast<std::size_t>(foreground)]);
    add(background_[static_cast<std::size_t>(background)]);
  } else {
    if (blink != ((attribute_ & 0x80) != 0)) add(blink ? "5" : "25");
    if (foreground != (attribute_ & 0x0F)) add(foreground_[static_cast<std::size_t>(foreground)]);
    if (background != ((attribute_ >> 4) & 0x07)) add(background_[static_cast<std::size_t>(background)]);
  }
  attribute_ = attribute;
  out += csi;
  out += parameters;
  out += 'm';
}

void FrameWriter::show_cursor(bool shown, std::string& out) {
  if (cursor_shown_ == static_cast<int>(shown)) return;
  out += shown ? show_cursor_sequence : hide_cursor;
  cursor_shown_ = shown;
}

void FrameWriter::write_frame(const pc::TextScreen& screen, std::string& out) {
  if (!differs(screen)) return;
  out += begin_synchronized;
  const bool full = !known_;
  const bool cells_change = full || screen.memory != last_;
  if (cells_change) show_cursor(false, out);
  if (full) {
    out += "\x1b[0m\x1b[2J";  // SGR 0 first, so that ED paints the terminal's own background
    attribute_ = default_attribute;
  }
  for (int row = 0; row < pc::text_rows && cells_change; ++row) {
    for (int column = 0; column < pc::text_columns; ++column) {
      const std::size_t at = pc::TextScreen::offset(column, row);
      const std::uint8_t character = screen.memory[at];
      const std::uint8_t attribute = screen.memory[at + 1];
      if (!full && character == last_[at] && attribute == last_[at + 1]) continue;
      if (row == row_ && column_ >= 0 && column > column_) {
        // Rewriting the unchanged cells in between can be shorter than a move, when they need no SGR.
        int bytes = 0;
        bool same_attribute = true;
        for (int c = column_; c < column && same_attribute; ++c) {
          same_attribute = screen.memory[pc::TextScreen::offset(c, row) + 1] == attribute_;
          bytes += cell_width_bytes(screen.memory[pc::TextScreen::offset(c, row)]);
        }
        if (same_attribute && bytes <= static_cast<int>(move(column, row).size())) {
          for (int c = column_; c < column; ++c)
            pc::append_utf8(out, pc::cp866_unicode[screen.memory[pc::TextScreen::offset(c, row)]]);
          column_ = column;
        }
      }
      move_to(column, row, out);
      set_attribute(attribute, out);
      pc::append_utf8(out, pc::cp866_unicode[character]);
      // After the last column terminals disagree on where the cursor stands (the pending wrap).
      column_ = column + 1 < pc::text_columns ? column + 1 : -1;
    }
  }
  last_ = screen.memory;
  known_ = true;
  cursor_was_visible_ = screen.cursor_visible();
  cursor_was_column_ = std::min<int>(screen.cursor_column, pc::text_columns - 1);
  cursor_was_row_ = std::min<int>(screen.cursor_row, pc::text_rows - 1);
  if (cursor_was_visible_) {
    move_to(cursor_was_column_, cursor_was_row_, out);
    show_cursor(true, out);
  } else {
    show_cursor(false, out);
  }
  out += end_synchronized;
}

void FrameWriter::write_farewell(int row, std::string& out) {
  out += "\x1b[0m";
  attribute_ = default_attribute;
  // To the machine's row, then LF: below row 25 of a 25-row terminal LF scrolls, as DOS would.
  move_to(0, std::clamp(row, 0, pc::text_rows - 1), out);
  out += '\n';
  row_ = -1;
  column_ = -1;
  out += show_cursor_sequence;
  cursor_shown_ = 1;
}

}  // namespace host
