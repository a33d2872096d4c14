// libFuzzer target for the pty host's screen: any shell output, in any pieces, runs through the guard and
// libvterm into the mirror at sizes that change now and then, while a resident routine draws over the screen
// memory (and flips bit 0 of special codes, as antennae do) and puts its cells back; every composite goes
// through the frame writer. Nothing may crash or read out of bounds, the cells must be those of libvterm's
// own screen layer (fed what a guard of its own passes), and what the routine covered must come back exactly.
// libvterm is not instrumented: .ci/run replays the corpus through this target under Valgrind as well.
#include <vterm.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/pty/screen_mirror.h"
#include "host/pty/shell_screen.h"
#include "host/pty/vt_guard.h"
#include "host/tty/frame_writer.h"
#include "pc/machine.h"
#include "pc/virtual_clock.h"

namespace {

// The same output on libvterm's screen layer, the reference for the cells.
class ReferenceScreen {
 public:
  ReferenceScreen(int columns, int rows) : vterm_(vterm_new(rows, columns)) {
    vterm_set_utf8(vterm_, 1);
    screen_ = vterm_obtain_screen(vterm_);
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
  }
  ~ReferenceScreen() { vterm_free(vterm_); }
  ReferenceScreen(const ReferenceScreen&) = delete;
  ReferenceScreen& operator=(const ReferenceScreen&) = delete;
  void feed(std::string_view bytes) { vterm_input_write(vterm_, bytes.data(), bytes.size()); }
  // With what the shell's screen does on a smaller size, which libvterm's screen layer does not: the
  // whole screen as the scroll region, the cursor saved where it stands, and not above the top row.
  void resize(int columns, int rows) {
    int old_rows = 0;
    int old_columns = 0;
    vterm_get_size(vterm_, &old_rows, &old_columns);
    vterm_set_size(vterm_, rows, columns);
    if (columns >= old_columns && rows >= old_rows) return;
    VTermPos cursor{};
    vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &cursor);
    feed("\x1b[r\x1b[" + std::to_string(std::max(cursor.row, 0) + 1) + ';' + std::to_string(cursor.col + 1) +
         "H\x1b"
         "7");
  }

  bool same(const host::ShellScreen& shell) const {
    int rows = 0;
    int columns = 0;
    vterm_get_size(vterm_, &rows, &columns);
    if (rows != shell.rows() || columns != shell.columns()) return false;
    for (int row = 0; row < rows; ++row)
      for (int column = 0; column < columns; ++column) {
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
        const host::FrameCell& ours = shell.cell(column, row);
        const bool right_half = cell.chars[0] == static_cast<std::uint32_t>(-1);
        if (right_half != (ours.width == host::CellWidth::wide_right)) return false;
        if (right_half) continue;
        for (std::size_t i = 0; i < host::FrameCell::max_characters; ++i) {
          if (cell.chars[i] != ours.text[i]) return false;
          if (cell.chars[i] == 0) break;
        }
        if ((cell.width == 2) != (ours.width == host::CellWidth::wide_left)) return false;
        if ((cell.attrs.bold != 0) != ours.style.bold || (cell.attrs.italic != 0) != ours.style.italic ||
            (cell.attrs.underline != 0) != ours.style.underline ||
            (cell.attrs.blink != 0) != ours.style.blink || (cell.attrs.reverse != 0) != ours.style.inverse)
          return false;
        if (!same_colour(cell.fg, ours.style.foreground) || !same_colour(cell.bg, ours.style.background))
          return false;
      }
    return true;
  }

 private:
  static bool same_colour(const VTermColor& colour, const host::CellColour& ours) {
    if ((colour.type & VTERM_COLOR_DEFAULT_MASK) != 0)
      return ours.kind == host::CellColour::Kind::terminal_default;
    if (VTERM_COLOR_IS_INDEXED(&colour)) return ours == host::CellColour::indexed(colour.indexed.idx);
    return ours == host::CellColour::direct({colour.rgb.red, colour.rgb.green, colour.rgb.blue});
  }

  VTerm* vterm_;
  VTermScreen* screen_;
};

// The sizes a user's terminal may take; libvterm's screen layer cannot keep a wide character in one column.
constexpr std::array<std::pair<int, int>, 5> sizes{{{80, 25}, {120, 40}, {40, 12}, {81, 26}, {2, 1}}};

struct Saved {
  int column = 0;
  int row = 0;
  pc::Cell cell;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // The first byte chooses the piece length, the second where the routine walks and the first size; the
  // rest is output.
  const std::size_t piece = 8 + data[0];
  unsigned walk = data[1];
  std::string_view output(reinterpret_cast<const char*>(data + 2), size - 2);

  std::string error;
  const auto [columns, rows] = sizes[walk % sizes.size()];
  const std::unique_ptr<host::ShellScreen> shell = host::ShellScreen::create(columns, rows, error);
  if (!shell) __builtin_trap();
  pc::VirtualClock clock;
  pc::Machine machine(clock);
  host::ScreenMirror mirror;
  host::FrameWriter writer(host::ColourDepth::direct);
  host::Frame incremental;
  ReferenceScreen reference(columns, rows);
  host::VtGuard reference_guard(columns, rows);
  const std::array<std::uint8_t, 32> bits{0x18, 0x3C};
  const char32_t stand_ins[] = {U'▲', U'█'};
  machine.font.load_user_patterns(0x01, 2, 16, bits, stand_ins);
  if (walk & 1) machine.screen.video_mode = 7;

  const auto take = [&] {
    mirror.update(*shell, machine.screen);
    std::string replies = shell->take_replies();
    (void)shell->take_bells();
  };
  take();
  std::string out;
  while (!output.empty()) {
    const std::string_view chunk = output.substr(0, piece);
    output.remove_prefix(chunk.size());
    shell->feed(chunk);
    reference_guard.feed(chunk, [&](std::string_view part) { reference.feed(part); });
    // Now and then the user's terminal takes another size.
    if ((walk >> 12) % 8 == 0) {
      const auto [new_columns, new_rows] = sizes[(walk >> 8) % sizes.size()];
      shell->resize(new_columns, new_rows);
      reference.resize(new_columns, new_rows);
      reference_guard.set_size(new_columns, new_rows);
    }
    take();
    if (!reference.same(*shell)) __builtin_trap();

    // The routine's step: three cells in a row, brown over each cell's background, unless special.
    walk = walk * 75 + 74;
    const int column = static_cast<int>(walk % pc::text_columns);
    const int row = static_cast<int>((walk / pc::text_columns) % pc::text_rows);
    const host::Frame before = mirror.compose(machine.screen, machine.font);
    std::vector<Saved> saved;
    for (int i = 0; i < 3 && column + i < pc::text_columns; ++i) {
      const pc::Cell under = machine.screen.cell(column + i, row);
      if (under.character < 30 || under.character >= 248) {
        machine.screen.set_cell(column + i, row,
                                {static_cast<std::uint8_t>(under.character ^ 1), under.attribute});
        saved.push_back({column + i, row, under});
        continue;
      }
      saved.push_back({column + i, row, under});
      machine.screen.set_cell(column + i, row,
                              {static_cast<std::uint8_t>(0x01 + i % 2),
                               static_cast<std::uint8_t>((under.attribute & 0xF0) | 0x06)});
    }
    host::Frame drawn = mirror.compose(machine.screen, machine.font);
    // Made again only where it changed, the composite is the same.
    mirror.compose_into(incremental, machine.screen, machine.font);
    if (incremental != drawn) __builtin_trap();
    // The routine shows only inside both the text screen and the shell's; beyond, the shell's cells.
    if (drawn.columns() != shell->columns() || drawn.rows() != shell->rows()) __builtin_trap();
    for (int y = 0; y < drawn.rows(); ++y)
      for (int x = y < pc::text_rows ? pc::text_columns : 0; x < drawn.columns(); ++x)
        if (drawn.at(x, y) != shell->cell(x, y)) __builtin_trap();
    drawn.cursor_visible = shell->cursor_visible();
    drawn.cursor_column = shell->cursor_column();
    drawn.cursor_row = shell->cursor_row();
    out.clear();
    writer.write_frame(drawn, out);
    for (auto it = saved.rbegin(); it != saved.rend(); ++it)
      machine.screen.set_cell(it->column, it->row, it->cell);
    if (mirror.compose(machine.screen, machine.font) != before) __builtin_trap();
  }
  return 0;
}
