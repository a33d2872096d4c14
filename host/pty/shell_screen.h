// The shell's screen: libvterm's parser and state layer run what the shell writes, and the cells are
// kept here, exact Unicode text and colours at the size of the shell's terminal, with the cursor and the
// replies (device attributes, cursor reports) that the shell's programs asked for. The cells follow
// libvterm's own screen layer, on a resize too, except that a scroll moves rows by reference instead of
// copying every cell, which is where that layer spends half its time under a flood.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/pty/vt_guard.h"
#include "host/tty/frame_writer.h"

struct VTerm;
struct VTermState;

namespace host {

class ShellScreen {
 public:
  // The largest screen kept: a size beyond it (a terminal's report of 65535 columns) is taken as this.
  static constexpr int max_columns = 1024;
  static constexpr int max_rows = 512;

  // A screen of `columns` x `rows`, each limited to 1 ... the largest; nothing, with a message in
  // `error`, when libvterm cannot make a terminal.
  static std::unique_ptr<ShellScreen> create(int columns, int rows, std::string& error);
  ~ShellScreen();
  ShellScreen(const ShellScreen&) = delete;
  ShellScreen& operator=(const ShellScreen&) = delete;

  // Runs what the shell wrote, any bytes (invalid UTF-8 shows as U+FFFD).
  void feed(std::string_view bytes);
  // Brings the cells up to date with what the feeds since the last call did.
  void settle();
  // The terminal's new size, limited as in create(): libvterm keeps the top-left cells (on the main
  // screen it first scrolls up lines that the cursor or text below the new bottom would lose), and the
  // cells that come new are blank in the current colours. A smaller screen loses its scroll region and
  // its saved cursor, which becomes the current one.
  void resize(int columns, int rows);

  int columns() const { return columns_; }
  int rows() const { return rows_; }
  // As of the last settle() or take_changes().
  const FrameCell& cell(int column, int row) const { return cells_.at(column, row); }
  // Calls `changed(column, row, cell)` for every cell that changed since the last call, in row order;
  // after a resize, every cell that differs from what stood there before, and every new cell.
  template <typename Changed>
  void take_changes(Changed&& changed) {
    settle();
    if (!changed_any_) return;
    for (std::size_t word = 0; word < changes_.size(); ++word)
      for (std::uint64_t bits = std::exchange(changes_[word], 0); bits != 0; bits &= bits - 1) {
        const auto at = static_cast<int>(word * 64 + static_cast<std::size_t>(std::countr_zero(bits)));
        changed(at % columns_, at / columns_, cells_.at(at % columns_, at / columns_));
      }
    changed_any_ = false;
  }

  // The bytes the terminal answers with, for the shell; emptied by the call.
  std::string take_replies();
  // How many times the shell rang the bell since the last call.
  int take_bells();

  bool cursor_visible() const { return cursor_visible_; }
  int cursor_column() const;
  int cursor_row() const;

 private:
  // A cell as libvterm's screen layer keeps it: a character of -1 marks the right half of a wide one.
  struct StoredCell {
    std::array<std::uint32_t, FrameCell::max_characters> characters{};
    CellStyle pen{};
    bool protected_cell = false;
  };
  struct Buffer {
    std::vector<StoredCell> cells;  // rows of `columns_` cells
    std::vector<int> order;         // screen row -> row of `cells`
  };

  ShellScreen() = default;
  std::size_t index(int column, int row) const { return static_cast<std::size_t>(row * columns_ + column); }
  StoredCell* row_cells(Buffer& buffer, int row) const {
    return buffer.cells.data() + static_cast<std::size_t>(buffer.order[static_cast<std::size_t>(row)]) *
                                     static_cast<std::size_t>(columns_);
  }
  StoredCell& stored(int column, int row) { return row_cells(*buffer_, row)[column]; }
  const StoredCell& stored(int column, int row) const { return row_cells(*buffer_, row)[column]; }
  Buffer blank_buffer(int columns, int rows) const;
  void mark_changed(std::size_t at) {
    changes_[at / 64] |= std::uint64_t{1} << (at % 64);
    changed_any_ = true;
  }
  // What of a run of plain lines is left to parse when the screen jumps over the lines that scroll
  // away unseen in it.
  std::string_view skip_scrolled_away(std::string_view lines);
  // Whether the scroll region is the whole screen, left and right margins too.
  bool scroll_region_is_screen();
  FrameCell frame_cell(int column, int row) const;
  void add_damage(int start_row, int end_row, int start_column, int end_column);
  void put_glyph(const std::uint32_t* characters, int width, bool protected_cell, int column, int row);
  void erase(int start_row, int end_row, int start_column, int end_column, bool selective);
  void move_cells(int dest_row, int dest_column, int src_row, int src_column, int rows, int columns);
  bool scroll_rows(int start_row, int end_row, int downward);
  // For libvterm's resize: returns how many rows the main screen scrolled up.
  int resize_buffers(int columns, int rows);

  friend struct ShellScreenCallbacks;  // libvterm's callbacks, which need its types

  // libvterm trusts what it parses: the shell's output reaches it through the guard.
  VtGuard guard_{pc::text_columns, pc::text_rows};
  VTerm* vterm_ = nullptr;
  VTermState* state_ = nullptr;
  int columns_ = pc::text_columns;
  int rows_ = pc::text_rows;
  std::unique_ptr<Buffer> primary_;
  std::unique_ptr<Buffer> alternate_;
  Buffer* buffer_ = nullptr;
  CellStyle pen_{};
  bool reverse_screen_ = false;  // DECSCNM

  Frame cells_{};
  std::vector<std::uint64_t> changes_;  // a bit a cell, in the order of cells_
  bool changed_any_ = false;
  struct Damage {
    int start_row = 0;  // empty while start_row >= end_row
    int end_row = 0;
    int start_column = 0;
    int end_column = 0;
  };
  Damage damage_{};
  std::string replies_;
  std::string* answers_ = &replies_;  // where libvterm's output goes
  std::string scroll_away_;           // CR and a screen's line feeds
  int bells_ = 0;
  bool cursor_visible_ = true;
};

}  // namespace host
