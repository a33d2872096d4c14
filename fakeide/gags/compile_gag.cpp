#include "fakeide/gags/compile_gag.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

constexpr auto success_text = "     Success      :"_cp866;
static_assert(success_text.size() == 19);
constexpr auto press_any_key = "     Press any key  "_cp866;
static_assert(press_any_key.size() == 20);

// Rows 7 to 20 of the text screen: 14 rows of 160 bytes from byte 03C0h of B800h.
constexpr std::size_t band_offset = 960;
constexpr std::size_t band_bytes = 2240;
using SavedBand = std::array<std::uint8_t, band_bytes>;

constexpr std::uint8_t capital_m = 'M';

// Creates or replaces the file and writes the congratulation; every failure is silent. The write stays
// in a file of the current directory's own: the open follows no symbolic link and does not block on a
// FIFO, and a name that is not a regular file, or one with a second (hard) link, is left as it is.
void write_congratulation(const std::string& file_name) {
  const int fd = ::open(file_name.c_str(), O_CREAT | O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0) return;
  struct stat status {};
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_nlink == 1 &&
      ::ftruncate(fd, 0) == 0) {
    const ssize_t written = ::write(fd, file_content.bytes.data(), file_content.size());
    static_cast<void>(written);
  }
  ::close(fd);
}

}  // namespace

void compile_gag(console::Console& con, std::uint8_t target) {
  const auto entry = std::find_if(compile_targets.begin(), compile_targets.end(),
                                  [target](const CompileTarget& t) { return t.target == target; });
  if (entry == compile_targets.end()) return;

  auto& memory = con.machine().screen.memory;
  SavedBand band;
  std::copy_n(memory.begin() + band_offset, band_bytes, band.begin());

  const std::string file_name = std::string(file_name_stem) + std::string(entry->extension);
  show_compile_box(con, file_name);
  write_congratulation(file_name);

  con.move_cursor(21, 19);
  set_colours(con, 15, 1);
  con.write_text(success_text);
  set_colours(con, 143, 1);
  con.write_text(press_any_key);

  if (con.read_key() == capital_m) con.read_key();

  std::copy(band.begin(), band.end(), memory.begin() + band_offset);
}

}  // namespace fakeide
