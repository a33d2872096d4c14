/*
 * Looks up the target's extension, saves the part of the screen that the box will cover, draws the
 * box and writes the file. A success line then replaces the box's bottom bar, and a key press
 * brings the saved cells back. Saving and restoring work directly on screen memory, past the
 * console's cursor and attribute.
 */
#include "fakeide/gags/compile_gag.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "fakeide/frame/frame.h"
#include "fakeide/gags/compile_box.h"
#include "pc/cp866.h"

namespace fakeide {

namespace {

using pc::operator""_cp866;

struct CompileTarget {
  std::uint8_t target;
  std::string_view extension;
};

constexpr std::array<CompileTarget, 10> compile_targets = {{
    {1, "EXE"},
    {2, "COM"},
    {3, "BAT"},
    {4, "BAK"},
    {5, "BAS"},
    {6, "PAS"},
    {7, "VAZ"},
    {8, "TXT"},
    {9, "XT"},
    {10, "AT"},
}};

constexpr std::string_view file_name_stem = "__FILE.";
constexpr auto file_content = " Поздравляем с компиляцией !..."_cp866;
static_assert(file_content.size() == 31);

// Together the two texts have 19 + 20 = 39 characters, exactly covering the Ctrl-Break bar at
// columns 21 to 59.
constexpr auto success_text = "     Success      :"_cp866;
static_assert(success_text.size() == 19);
constexpr auto press_any_key = "     Press any key  "_cp866;
static_assert(press_any_key.size() == 20);

// Rows 7 to 20 of the text screen: 14 rows of 160 bytes from byte 03C0h of B800h.
constexpr std::size_t band_offset = 960;
constexpr std::size_t band_bytes = 2240;
using SavedBand = std::array<std::uint8_t, band_bytes>;

constexpr std::uint8_t capital_m = 'M';

}  // namespace

void compile_gag(console::Console& con, std::uint8_t target) {
  const auto entry = std::find_if(compile_targets.begin(), compile_targets.end(),
                                  [target](const CompileTarget& t) { return t.target == target; });
  // An unknown target leaves before the screen or the disk is touched.
  if (entry == compile_targets.end()) return;

  auto& memory = con.machine().screen.memory;
  SavedBand band;
  // This must come before show_compile_box draws over these rows.
  std::copy_n(memory.begin() + band_offset, band_bytes, band.begin());

  const std::string file_name = std::string(file_name_stem) + std::string(entry->extension);
  show_compile_box(con, file_name);
  // Whatever goes wrong with the file, the compiler still succeeds.
  static_cast<void>(con.write_file(file_name, file_content));

  con.move_cursor(21, 19);
  set_colours(con, 15, 1);
  con.write_text(success_text);
  // 143 is 16 or more, so the text blinks, in colour 143 % 16 = 15, white.
  set_colours(con, 143, 1);
  con.write_text(press_any_key);

  if (con.read_key() == capital_m) con.read_key();

  // Characters and attributes return together, but the cursor stays hidden and the current
  // attribute stays that of the key prompt.
  std::copy(band.begin(), band.end(), memory.begin() + band_offset);
}

}  // namespace fakeide
