#include "host/tty/frame_writer.h"

#include <algorithm>
#include <string_view>

#include "host/tty/control_sequences.h"
#include "pc/attribute.h"
#include "pc/cp866.h"
#include "pc/video_modes.h"

namespace host {

namespace {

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
// return because raw mode has turned output processing off, and never scrolls since the frame fits.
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

// A character a terminal shows as itself: controls (C0, DEL, C1) would act instead of showing, and
// what is no Unicode scalar value cannot be encoded.
bool printable(char32_t c) {
  return !(c < 0x20 || (c >= 0x7F && c < 0xA0) || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF);
}

void append_text(std::string& out, const FrameCell& cell) {
  if (cell.text[0] == 0) {
    out += ' ';
    return;
  }
  pc::append_utf8(out, printable(cell.text[0]) ? cell.text[0] : U'\uFFFD');
  for (std::size_t i = 1; i < cell.text.size() && cell.text[i] != 0; ++i)
    if (printable(cell.text[i])) pc::append_utf8(out, cell.text[i]);  // a bad mark is dropped, not widened
}

// How many columns the cell at `column` takes on the terminal: 2 for a wide character with its right
// half beside it, 0 for that right half, else 1. A half without its other half shows as a blank.
int span(const Frame& frame, int column, int row) {
  const CellWidth width = frame.at(column, row).width;
  if (width == CellWidth::wide_left)
    return column + 1 < frame.columns() && frame.at(column + 1, row).width == CellWidth::wide_right ? 2 : 1;
  if (width == CellWidth::wide_right)
    return column > 0 && frame.at(column - 1, row).width == CellWidth::wide_left ? 0 : 1;
  return 1;
}

void add_parameter(std::string& parameters, std::string_view p) {
  if (!parameters.empty()) parameters += ';';
  parameters += p;
}

// The parameters that turn one rendition on or off, where it changes.
void add_switch(std::string& parameters, bool from, bool to, std::string_view on, std::string_view off) {
  if (from != to) add_parameter(parameters, to ? on : off);
}

int clamped_column(const Frame& frame) {
  return std::clamp(frame.cursor_column, 0, frame.columns() - 1);
}
int clamped_row(const Frame& frame) {
  return std::clamp(frame.cursor_row, 0, frame.rows() - 1);
}

// The monochrome adapter's attribute: no colours, only its renditions. Returns false for an attribute
// that shows nothing (a black foreground on black).
bool monochrome_style(pc::Attribute attribute, CellStyle& style) {
  const int foreground = attribute.base_foreground();
  const int background = attribute.background();
  style = {};
  style.bold = attribute.intense();
  style.blink = attribute.blink();
  if (foreground == 0 && background == 7) {
    style.inverse = true;
    return true;
  }
  if (foreground == 0) return false;
  style.underline = foreground == 1;
  return true;
}

}  // namespace

Frame::Frame(int columns, int rows)
    : columns_(std::max(columns, 1)),
      rows_(std::max(rows, 1)),
      cells_(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_)) {}

FrameCell text_cell(pc::Cell cell, std::uint8_t video_mode, const pc::Font* font) {
  FrameCell out;
  const std::uint8_t code = cell.character;
  const bool stand_in = font != nullptr && font->user_loaded[code] && font->stand_in[code] != 0;
  out.text = {stand_in ? font->stand_in[code] : pc::cp866_unicode[code]};
  const pc::Attribute attribute{cell.attribute};
  if (pc::mode_kind(video_mode) == pc::ModeKind::monochrome_text) {
    if (!monochrome_style(attribute, out.style)) out.text = {U' '};
    return out;
  }
  out.style.foreground =
      CellColour::direct(pc::vga_colours[static_cast<std::size_t>(attribute.foreground())]);
  out.style.background =
      CellColour::direct(pc::vga_colours[static_cast<std::size_t>(attribute.background())]);
  out.style.blink = attribute.blink();
  return out;
}

Frame text_frame(const pc::TextScreen& screen, const pc::Font* font) {
  Frame frame;
  for (int row = 0; row < pc::text_rows; ++row)
    for (int column = 0; column < pc::text_columns; ++column)
      frame.at(column, row) = text_cell(screen.cell(column, row), screen.video_mode, font);
  frame.cursor_visible = screen.cursor_visible();
  frame.cursor_column = screen.cursor_column;
  frame.cursor_row = screen.cursor_row;
  return frame;
}

std::string style_parameters(const CellStyle& style, ColourDepth depth) {
  std::string parameters;
  if (style.bold) add_parameter(parameters, "1");
  if (style.italic) add_parameter(parameters, "3");
  if (style.underline) add_parameter(parameters, "4");
  if (style.blink) add_parameter(parameters, "5");
  if (style.inverse) add_parameter(parameters, "7");
  if (style.foreground.kind != CellColour::Kind::terminal_default)
    add_parameter(parameters, colour_parameters(style.foreground, false, depth));
  if (style.background.kind != CellColour::Kind::terminal_default)
    add_parameter(parameters, colour_parameters(style.background, true, depth));
  return parameters;
}

FrameWriter::FrameWriter(ColourDepth depth) : depth_(depth) {}

void FrameWriter::invalidate() {
  known_ = false;
  column_ = -1;
  row_ = -1;
  style_.reset();
  cursor_shown_ = -1;
}

bool FrameWriter::differs(const Frame& frame) const {
  return !known_ || !frame.same_cells(last_) || cursor_differs(frame);
}

bool FrameWriter::cursor_differs(const Frame& frame) const {
  if (frame.cursor_visible != last_.cursor_visible) return true;
  return frame.cursor_visible &&
         (clamped_column(frame) != clamped_column(last_) || clamped_row(frame) != clamped_row(last_));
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

void FrameWriter::set_style(const CellStyle& style, std::string& out) {
  if (style_ && *style_ == style) return;
  std::string reset = "0";
  if (const std::string all = style_parameters(style, depth_); !all.empty()) reset += ';' + all;
  std::string parameters;
  if (style_) {
    const CellStyle& from = *style_;
    add_switch(parameters, from.bold, style.bold, "1", "22");
    add_switch(parameters, from.italic, style.italic, "3", "23");
    add_switch(parameters, from.underline, style.underline, "4", "24");
    add_switch(parameters, from.blink, style.blink, "5", "25");
    add_switch(parameters, from.inverse, style.inverse, "7", "27");
    if (from.foreground != style.foreground)
      add_parameter(parameters, colour_parameters(style.foreground, false, depth_));
    if (from.background != style.background)
      add_parameter(parameters, colour_parameters(style.background, true, depth_));
  }
  if (!style_ || parameters.size() > reset.size()) parameters = std::move(reset);
  style_ = style;
  out += csi;
  out += parameters;
  out += 'm';
}

void FrameWriter::show_cursor(bool shown, std::string& out) {
  if (cursor_shown_ == static_cast<int>(shown)) return;
  out += shown ? show_cursor_sequence : hide_cursor;
  cursor_shown_ = shown;
}

void FrameWriter::clear_screen(std::string& out) {
  out += "\x1b[0m\x1b[2J";  // SGR 0 first, so that ED paints the terminal's own background
  style_ = CellStyle{};
}

bool FrameWriter::rewrite_gap(const Frame& frame, int column, int row, std::string& out) {
  // Rewriting the unchanged cells in between can be shorter than a move, when they need no SGR.
  if (row != row_ || column_ < 0 || column <= column_ || !style_) return false;
  std::string gap;
  for (int c = column_; c < column; ++c) {
    const FrameCell& cell = frame.at(c, row);
    if (cell.width != CellWidth::single || cell.style != *style_) return false;
    append_text(gap, cell);
  }
  if (gap.size() > move(column, row).size()) return false;
  out += gap;
  column_ = column;
  return true;
}

void FrameWriter::write_cell(const Frame& frame, int column, int row, std::string& out) {
  const FrameCell& cell = frame.at(column, row);
  const int columns = span(frame, column, row);
  rewrite_gap(frame, column, row, out);
  move_to(column, row, out);
  set_style(cell.style, out);
  if (columns == 1 && cell.width != CellWidth::single)
    out += ' ';  // half of a wide character cannot show
  else
    append_text(out, cell);
  // After the last column terminals disagree on where the cursor stands (the pending wrap).
  column_ = column + columns < frame.columns() ? column + columns : -1;
}

void FrameWriter::write_cells(const Frame& frame, int first_row, std::string& out) {
  for (int row = first_row; row < frame.rows(); ++row) {
    if (frame.same_row(last_, row)) continue;
    for (int column = 0; column < frame.columns(); ++column) {
      const int columns = span(frame, column, row);
      if (columns == 0) continue;  // drawn with its left half
      // A cell also changes where its span does: the terminal wiped a wide character it overwrote.
      const bool changed = frame.at(column, row) != last_.at(column, row) ||
                           columns != span(last_, column, row) ||
                           (columns == 2 && frame.at(column + 1, row) != last_.at(column + 1, row));
      if (changed) write_cell(frame, column, row, out);
    }
    last_.copy_row(frame, row);
  }
}

void FrameWriter::place_cursor(const Frame& frame, std::string& out) {
  if (frame.cursor_visible) {
    move_to(clamped_column(frame), clamped_row(frame), out);
    show_cursor(true, out);
  } else {
    show_cursor(false, out);
  }
}

void FrameWriter::write_frame(const Frame& frame, std::string& out) {
  // Terminals reflow or clip their contents when resized: a frame of a new size is drawn whole.
  const bool full = !known_ || frame.columns() != last_.columns() || frame.rows() != last_.rows();
  int first_changed = 0;
  if (!full) {
    while (first_changed < frame.rows() && frame.same_row(last_, first_changed)) ++first_changed;
    if (first_changed == frame.rows() && !cursor_differs(frame)) return;
  }
  out += begin_synchronized;
  if (full) {
    show_cursor(false, out);
    clear_screen(out);
    // Over the cleared screen every cell is written, blanks too.
    for (int row = 0; row < frame.rows(); ++row)
      for (int column = 0; column < frame.columns(); ++column)
        if (span(frame, column, row) != 0) write_cell(frame, column, row, out);
    last_ = frame;
    known_ = true;
  } else if (first_changed < frame.rows()) {
    show_cursor(false, out);
    write_cells(frame, first_changed, out);
  }
  last_.cursor_visible = frame.cursor_visible;
  last_.cursor_column = frame.cursor_column;
  last_.cursor_row = frame.cursor_row;
  place_cursor(frame, out);
  out += end_synchronized;
}

void FrameWriter::write_farewell(int row, std::string& out) {
  out += "\x1b[0m";
  style_ = CellStyle{};
  // To the row, then LF: below the last row of a terminal of the frame's height LF scrolls, as DOS would.
  move_to(0, std::clamp(row, 0, last_.rows() - 1), out);
  out += '\n';
  row_ = -1;
  column_ = -1;
  out += show_cursor_sequence;
  cursor_shown_ = 1;
}

}  // namespace host
