// A small model of a VT-style terminal for the tests: it runs the control functions that the frame
// writer may send (ECMA-48 cursor moves, SGR, ED, xterm's DECTCEM and mode 2026) on a grid of cells,
// with xterm's pending wrap at the last column, and fails on anything else.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "pc/cp866.h"

namespace terminal_test {

// Runs bytes against a grid of cells and keeps what a test then reads back: cells, cursor, modes
// and counters. feed splits the input: printable characters go to print, line feeds to line_feed,
// and Esc sequences to escape, which passes SGR on to sgr. The colours and blink set there stay in
// force for later characters, across calls of feed. Partial input does not: a sequence or UTF-8
// character must lie whole within one call. Unsupported input records a test failure and parsing
// goes on, so one run can report several.
struct ModelColour {
  int kind = 0;  // 0 the terminal's default, 1 RGB, 2 indexed 256, 3 ANSI 16
  int value = 0;
  // The kind counts too: SGR 31 gives {3, 1} and SGR 38;5;1 gives {2, 1}, which differ.
  friend bool operator==(const ModelColour&, const ModelColour&) = default;
};

struct ModelCell {
  char32_t character = U' ';
  ModelColour foreground{};
  ModelColour background{};
  bool blink = false;
};

class TerminalModel {
 public:
  TerminalModel(int columns, int rows) : columns_(columns), rows_(rows), cells_(columns * rows) {}

  // Every branch moves i forward, also after a failure, so bad input cannot stall the loop.
  void feed(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
      const auto b = static_cast<unsigned char>(bytes[i]);
      if (b == 0x1B) {
        i = escape(bytes, i);
      } else if (b == '\r') {
        column_ = 0, wrap_ = false, ++i;
      } else if (b == '\n') {
        line_feed(), ++i;
      } else if (b == '\b') {
        // With a wrap pending the cursor is still on the last column, so a backspace there goes to
        // the column before it.
        if (column_ > 0) --column_;
        wrap_ = false, ++i;
      } else if (b < 0x20) {
        ADD_FAILURE() << "unexpected control byte " << int(b);
        ++i;
      } else {
        const auto decoded = pc::decode_utf8(bytes.substr(i));
        if (!decoded) {
          ADD_FAILURE() << "invalid UTF-8 at " << i;
          ++i;
          continue;
        }
        print(decoded->character);
        i += decoded->length;
      }
    }
  }

  // Coordinates count from 0 and are not checked; the caller keeps them inside the grid.
  const ModelCell& cell(int column, int row) const { return cells_[row * columns_ + column]; }
  int column() const { return column_; }
  int row() const { return row_; }
  bool cursor_shown() const { return cursor_shown_; }
  bool synchronized() const { return synchronized_; }
  int printed() const { return printed_; }
  int scrolled() const { return scrolled_; }

 private:
  void print(char32_t c) {
    // The wrap is put off until another character comes. On 80 columns the 80th leaves column_ at
    // 79 with wrap_ set; the 81st goes to column 0 of the next row, scrolling if that was the
    // last.
    if (wrap_) {
      column_ = 0;
      line_feed();
      wrap_ = false;
    }
    ModelCell& target = cells_[row_ * columns_ + column_];
    target = {c, foreground_, background_, blink_};
    ++printed_;
    if (column_ == columns_ - 1)
      wrap_ = true;
    else
      ++column_;
  }

  void line_feed() {
    wrap_ = false;
    if (row_ < rows_ - 1) {
      ++row_;
      return;
    }
    ++scrolled_;
    // Dropping the first row and appending a blank one keeps the size at columns_ * rows_. The new
    // row has default colours, whatever SGR is in force.
    cells_.erase(cells_.begin(), cells_.begin() + columns_);
    cells_.resize(cells_.size() + columns_);
  }

  // Takes the index of the Esc and returns the index just past the sequence, or the end of the
  // input if it is cut short.
  std::size_t escape(std::string_view bytes, std::size_t i) {
    if (i + 1 >= bytes.size()) {
      ADD_FAILURE() << "Esc at the end";
      return bytes.size();
    }
    if (bytes[i + 1] == 'M') {  // RI
      wrap_ = false;
      if (row_ > 0)
        --row_;
      else
        ADD_FAILURE() << "RI at the top would scroll";
      return i + 2;
    }
    if (bytes[i + 1] != '[') {
      ADD_FAILURE() << "unexpected escape " << bytes[i + 1];
      return i + 2;
    }
    std::size_t j = i + 2;
    bool private_mode = false;
    if (j < bytes.size() && bytes[j] == '?') private_mode = true, ++j;
    std::vector<int> p;
    std::string text;
    while (j < bytes.size() && ((bytes[j] >= '0' && bytes[j] <= '9') || bytes[j] == ';')) text += bytes[j++];
    if (j >= bytes.size()) {
      ADD_FAILURE() << "sequence cut short";
      return bytes.size();
    }
    const char final_byte = bytes[j];
    std::size_t start = 0;
    if (!text.empty()) {
      for (;;) {
        const std::size_t semi = text.find(';', start);
        const std::string part =
            text.substr(start, semi == std::string::npos ? std::string::npos : semi - start);
        // An omitted parameter is kept as -1 so that the later ones hold their places: "5;;7"
        // gives 5, -1, 7.
        p.push_back(part.empty() ? -1 : std::stoi(part));
        if (semi == std::string::npos) break;
        start = semi + 1;
      }
    }
    // Zero and omitted both take the default, so CSI 0 A moves up one row, as CSI A does.
    const auto param = [&](std::size_t k, int def) { return k < p.size() && p[k] > 0 ? p[k] : def; };
    if (private_mode) {
      const int mode = param(0, 0);
      const bool set = final_byte == 'h';
      if (final_byte != 'h' && final_byte != 'l') ADD_FAILURE() << "unexpected private " << final_byte;
      if (mode == 25)
        cursor_shown_ = set;
      else if (mode == 2026)
        synchronized_ = set;
      else
        ADD_FAILURE() << "unexpected mode " << mode;
      // Returns before wrap_ is cleared: showing the cursor or switching mode 2026 leaves a
      // pending wrap as it was.
      return j + 1;
    }
    switch (final_byte) {
      case 'H':
        // Parameters count from 1 and the fields from 0. On 80 by 25, CSI 99;200 H is held to row_
        // 24, column_ 79.
        row_ = std::min(param(0, 1), rows_) - 1;
        column_ = std::min(param(1, 1), columns_) - 1;
        break;
      case 'G':
        column_ = std::min(param(0, 1), columns_) - 1;
        break;
      case 'A':
        row_ = std::max(row_ - param(0, 1), 0);
        break;
      case 'B':
        row_ = std::min(row_ + param(0, 1), rows_ - 1);
        break;
      case 'C':
        column_ = std::min(column_ + param(0, 1), columns_ - 1);
        break;
      case 'D':
        column_ = std::max(column_ - param(0, 1), 0);
        break;
      case 'J':
        if (param(0, 0) != 2) ADD_FAILURE() << "unexpected ED";
        // Erased cells take the current colours, unlike a scrolled-in row; the cursor stays where
        // it is.
        for (auto& c : cells_) c = {U' ', foreground_, background_, false};
        break;
      case 'm':
        sgr(p);
        break;
      default:
        ADD_FAILURE() << "unexpected final byte " << final_byte;
    }
    // Without this, a character printed after a cursor move would first wrap to the next row.
    wrap_ = false;
    return j + 1;
  }

  void sgr(std::vector<int> p) {
    if (p.empty()) p.push_back(0);
    for (std::size_t k = 0; k < p.size(); ++k) {
      const int v = p[k] < 0 ? 0 : p[k];
      if (v == 0) {
        foreground_ = {}, background_ = {}, blink_ = false;
      } else if (v == 5) {
        blink_ = true;
      } else if (v == 25) {
        blink_ = false;
      } else if (v == 38 || v == 48) {
        ModelColour& target = v == 38 ? foreground_ : background_;
        if (k + 1 < p.size() && p[k + 1] == 2 && k + 4 < p.size()) {
          // 38;2;255;128;0 packs to 0xFF8000. Skipping four more parameters keeps the colour's
          // numbers from being read as SGR codes.
          target = {1, (p[k + 2] << 16) | (p[k + 3] << 8) | p[k + 4]};
          k += 4;
        } else if (k + 1 < p.size() && p[k + 1] == 5 && k + 2 < p.size()) {
          target = {2, p[k + 2]};
          k += 2;
        } else {
          ADD_FAILURE() << "bad extended colour";
        }
      } else if (v >= 30 && v <= 37) {
        foreground_ = {3, v - 30};
      } else if (v >= 90 && v <= 97) {
        foreground_ = {3, v - 90 + 8};
      } else if (v >= 40 && v <= 47) {
        background_ = {3, v - 40};
      } else if (v >= 100 && v <= 107) {
        background_ = {3, v - 100 + 8};
      } else {
        ADD_FAILURE() << "unexpected SGR " << v;
      }
    }
  }

  int columns_;
  int rows_;
  std::vector<ModelCell> cells_;
  int column_ = 0;
  int row_ = 0;
  // Set only while column_ is the last column.
  bool wrap_ = false;
  ModelColour foreground_{};
  ModelColour background_{};
  bool blink_ = false;
  bool cursor_shown_ = true;
  bool synchronized_ = false;
  int printed_ = 0;
  int scrolled_ = 0;
};

}  // namespace terminal_test
