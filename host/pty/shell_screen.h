// The shell's screen: libvterm's parser and state layer run what the shell writes, and the cells are
// kept here, 80 x 25 of exact Unicode text and colours, with the cursor and the replies (device
// attributes, cursor reports) that the shell's programs asked for. The cells follow libvterm's own
// screen layer, except that a scroll moves rows by reference instead of copying every cell, which is
// where that layer spends half its time under a flood.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "host/pty/vt_guard.h"
#include "host/terminal/frame_writer.h"

struct VTerm;
struct VTermState;

namespace host {

class ShellScreen {
 public:
  // Nothing, with a message in `error`, when libvterm cannot make a terminal.
  static std::unique_ptr<ShellScreen> create(std::string& error);
  ~ShellScreen();
  ShellScreen(const ShellScreen&) = delete;
  ShellScreen& operator=(const ShellScreen&) = delete;

  // Runs what the shell wrote, any bytes (invalid UTF-8 shows as U+FFFD).
  void feed(std::string_view bytes);
  // Brings the cells up to date with what the feeds since the last call did.
  void settle();

  // As of the last settle() or take_changes().
  const FrameCell& cell(int column, int row) const { return cells_.at(column, row); }
  // Calls `changed(column, row, cell)` for every cell that changed since the last call, in row order.
  template <typename Changed>
  void take_changes(Changed&& changed) {
    settle();
    if (changes_.none()) return;
    for (int row = 0; row < pc::text_rows; ++row)
      for (int column = 0; column < pc::text_columns; ++column)
        if (changes_[index(column, row)]) changed(column, row, cells_.at(column, row));
    changes_.reset();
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
  using Row = std::array<StoredCell, pc::text_columns>;
  struct Buffer {
    std::array<Row, pc::text_rows> rows{};
    std::array<std::uint8_t, pc::text_rows> order{};  // screen row -> row of `rows`
  };

  ShellScreen() = default;
  static std::size_t index(int column, int row) {
    return static_cast<std::size_t>(row * pc::text_columns + column);
  }
  StoredCell& stored(int column, int row) { return buffer_->rows[buffer_->order[row]][column]; }
  const StoredCell& stored(int column, int row) const { return buffer_->rows[buffer_->order[row]][column]; }
  FrameCell frame_cell(int column, int row) const;
  void add_damage(int start_row, int end_row, int start_column, int end_column);
  void put_glyph(const std::uint32_t* characters, int width, bool protected_cell, int column, int row);
  void erase(int start_row, int end_row, int start_column, int end_column, bool selective);
  void move_cells(int dest_row, int dest_column, int src_row, int src_column, int rows, int columns);
  bool scroll_rows(int start_row, int end_row, int downward);

  friend struct ShellScreenCallbacks;  // libvterm's callbacks, which need its types

  // libvterm trusts what it parses: the shell's output reaches it through the guard.
  VtGuard guard_{pc::text_columns, pc::text_rows};
  VTerm* vterm_ = nullptr;
  VTermState* state_ = nullptr;
  std::unique_ptr<Buffer> primary_;
  std::unique_ptr<Buffer> alternate_;
  Buffer* buffer_ = nullptr;
  CellStyle pen_{};
  bool reverse_screen_ = false;  // DECSCNM

  Frame cells_{};
  std::bitset<static_cast<std::size_t>(pc::text_columns) * pc::text_rows> changes_;
  struct Damage {
    int start_row = 0;  // empty while start_row >= end_row
    int end_row = 0;
    int start_column = 0;
    int end_column = 0;
  };
  Damage damage_{};
  std::string replies_;
  int bells_ = 0;
  bool cursor_visible_ = true;
};

}  // namespace host
