// libvterm as the reference terminal of the tests: what a frame writer or a host sends is run on it, and
// its cells (text, width, colours as the sequences chose them, renditions) are what a terminal shows.
#pragma once

#include <vterm.h>

#include <string>
#include <string_view>

namespace tty_test {

struct ShownColour {
  enum class Kind { terminal_default, indexed, rgb };
  Kind kind = Kind::terminal_default;
  int value = 0;  // the index, or 0xRRGGBB
  friend bool operator==(const ShownColour&, const ShownColour&) = default;
};

inline ShownColour rgb(int value) {
  return {ShownColour::Kind::rgb, value};
}
inline ShownColour indexed(int value) {
  return {ShownColour::Kind::indexed, value};
}

struct ShownCell {
  std::u32string text;  // empty for a blank cell; the right half of a wide character holds U+FFFFFFFF
  int width = 1;
  ShownColour foreground{};
  ShownColour background{};
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool blink = false;
  bool reverse = false;
};

class ReferenceTerminal {
 public:
  // `alternate_screen`: the screen that full-screen programs switch to, as libvterm's host enables it.
  explicit ReferenceTerminal(int columns = 80, int rows = 25, bool alternate_screen = false)
      : vterm_(vterm_new(rows, columns)), columns_(columns) {
    vterm_set_utf8(vterm_, 1);
    screen_ = vterm_obtain_screen(vterm_);
    vterm_screen_enable_altscreen(screen_, alternate_screen);
    static const VTermScreenCallbacks callbacks = {nullptr, nullptr, nullptr,  settermprop,
                                                   nullptr, nullptr, pushline, nullptr};
    vterm_screen_set_callbacks(screen_, &callbacks, this);
    vterm_screen_reset(screen_, 1);
  }
  ~ReferenceTerminal() { vterm_free(vterm_); }
  ReferenceTerminal(const ReferenceTerminal&) = delete;
  ReferenceTerminal& operator=(const ReferenceTerminal&) = delete;

  void feed(std::string_view bytes) { vterm_input_write(vterm_, bytes.data(), bytes.size()); }
  // As a terminal window that the user resizes: libvterm's screen layer keeps what it keeps.
  void resize(int columns, int rows) {
    vterm_set_size(vterm_, rows, columns);
    columns_ = columns;
  }
  int columns() const { return columns_; }
  int rows() const {
    int rows = 0;
    int columns = 0;
    vterm_get_size(vterm_, &rows, &columns);
    return rows;
  }

  ShownCell cell(int column, int row) const {
    VTermScreenCell c{};
    vterm_screen_get_cell(screen_, VTermPos{row, column}, &c);
    ShownCell shown;
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i] != 0; ++i)
      shown.text += static_cast<char32_t>(c.chars[i]);
    shown.width = c.width;
    shown.foreground = colour(c.fg);
    shown.background = colour(c.bg);
    shown.bold = c.attrs.bold;
    shown.italic = c.attrs.italic;
    shown.underline = c.attrs.underline != 0;
    shown.blink = c.attrs.blink;
    shown.reverse = c.attrs.reverse;
    return shown;
  }

  // The text of a row, blanks as spaces, without the right halves of wide characters.
  std::u32string row_text(int row) const {
    std::u32string text;
    for (int column = 0; column < columns_; ++column) {
      const ShownCell c = cell(column, row);
      if (!c.text.empty() && c.text[0] == static_cast<char32_t>(-1)) continue;
      text += c.text.empty() ? std::u32string(U" ") : c.text;
    }
    return text;
  }
  std::string row_ascii(int row) const {
    std::string text;
    for (const char32_t c : row_text(row)) text += c < 0x80 ? static_cast<char>(c) : '?';
    return text;
  }
  // The first row that shows `text`, or -1.
  int row_with(std::string_view text) const {
    for (int row = 0; row < rows(); ++row)
      if (row_ascii(row).find(text) != std::string::npos) return row;
    return -1;
  }
  bool shows(std::string_view text) const { return row_with(text) >= 0; }
  // How many lines went off the top of the screen (scrolled away, or pushed up by a resize).
  int scrolled() const { return scrolled_; }

  int cursor_column() const {
    VTermPos p{};
    vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &p);
    return p.col;
  }
  int cursor_row() const {
    VTermPos p{};
    vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &p);
    return p.row;
  }
  bool cursor_visible() const { return cursor_visible_; }

 private:
  static ShownColour colour(const VTermColor& c) {
    if ((c.type & VTERM_COLOR_DEFAULT_MASK) != 0) return {};
    if (VTERM_COLOR_IS_INDEXED(&c)) return indexed(c.indexed.idx);
    return rgb(c.rgb.red << 16 | c.rgb.green << 8 | c.rgb.blue);
  }
  static int settermprop(VTermProp prop, VTermValue* value, void* user) {
    if (prop == VTERM_PROP_CURSORVISIBLE)
      static_cast<ReferenceTerminal*>(user)->cursor_visible_ = value->boolean;
    return 1;
  }
  static int pushline(int, const VTermScreenCell*, void* user) {
    ++static_cast<ReferenceTerminal*>(user)->scrolled_;
    return 1;
  }

  VTerm* vterm_;
  VTermScreen* screen_;
  int columns_;
  bool cursor_visible_ = true;
  int scrolled_ = 0;
};

}  // namespace tty_test
