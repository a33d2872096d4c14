/*
 * Runs compile_gag in a temporary current directory and checks the three things it touches: the
 * file it writes, the box it shows while waiting, and the screen it puts back. The rig supplies
 * the keys that end the wait and stores the screen at each wait, so the box can be examined after
 * the gag has returned and removed it. The failure cases first plant an obstacle under the file's
 * name or in the directory, then require the same success message and no change to anything they
 * planted. show_compile_box is also tested alone, without file or keys.
 */
#include "fakeide/gags/compile_gag.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>

#include "fakeide/gags/compile_box.h"
#include "tests/fakeide/gags/gag_rig.h"

namespace {

using namespace gag_test;
namespace fs = std::filesystem;

// The file's text in code page 866, made independently of our converter:
//   printf '%s' ' Поздравляем с компиляцией !...' | iconv -f UTF-8 -t CP866 | xxd -i
constexpr std::array<std::uint8_t, 31> congratulation = {
    0x20, 0x8f, 0xae, 0xa7, 0xa4, 0xe0, 0xa0, 0xa2, 0xab, 0xef, 0xa5, 0xac, 0x20, 0xe1, 0x20, 0xaa,
    0xae, 0xac, 0xaf, 0xa8, 0xab, 0xef, 0xe6, 0xa8, 0xa5, 0xa9, 0x20, 0x21, 0x2e, 0x2e, 0x2e};

std::vector<std::uint8_t> file_bytes(const fs::path& path) {
  // Binary mode keeps the bytes as they are; a file that cannot be opened gives an empty result,
  // which then fails the comparison.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A set makes the order of the directory entries irrelevant, and comparing the whole set also
// catches stray files. With the error code, a directory that cannot be opened yields an empty set
// instead of an exception.
std::set<std::string> names_in(const fs::path& directory) {
  std::set<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(directory, error)) names.insert(entry.path().filename());
  return names;
}

// What the wait shows on row 19 in place of the "Ctrl-Break to quit" bar.
void expect_success(const Screen& s) {
  // The two texts take 19 and 20 columns and so fill the 39 between the side borders. 9Fh is 1Fh
  // with the blink bit set.
  EXPECT_EQ(s.text(21, 19, 19), "     Success      :");
  EXPECT_TRUE(s.attributes_are(21, 19, 39, 19, 0x1F));
  EXPECT_EQ(s.text(40, 19, 20), "     Press any key  ");
  EXPECT_TRUE(s.attributes_are(40, 19, 59, 19, 0x9F));
}

// --- the ten targets -----------------------------------------------------------------------------

struct TargetCase {
  std::uint8_t target;
  const char* file_name;
};

constexpr TargetCase target_cases[] = {
    {1, "__FILE.EXE"}, {2, "__FILE.COM"}, {3, "__FILE.BAT"}, {4, "__FILE.BAK"}, {5, "__FILE.BAS"},
    {6, "__FILE.PAS"}, {7, "__FILE.VAZ"}, {8, "__FILE.TXT"}, {9, "__FILE.XT"},  {10, "__FILE.AT"},
};

void PrintTo(const TargetCase& c, std::ostream* os) {
  *os << c.file_name;
}

class CompileTarget : public ::testing::TestWithParam<TargetCase> {};

TEST_P(CompileTarget, WritesItsFileAndNamesItInTheBox) {
  const TargetCase& c = GetParam();
  TempDir dir;
  // The gag uses bare file names, so the current directory decides where they land. Declared after
  // dir, this object is destroyed before it.
  ScopedCurrentDirectory in_dir(dir.path());
  Rig rig;
  // Queued before the call because the gag does not return until it has read a key.
  rig.type(key('x'));

  fakeide::compile_gag(rig.con, c.target);

  EXPECT_EQ(names_in(dir.path()), std::set<std::string>{c.file_name});
  const auto bytes = file_bytes(dir.path() / c.file_name);
  EXPECT_EQ(bytes, std::vector<std::uint8_t>(congratulation.begin(), congratulation.end()));

  ASSERT_EQ(rig.at_key_waits.size(), 1u);
  const Screen& s = rig.at_key_waits[0];
  const std::string name = c.file_name;
  // Both labels are 12 characters long. With __FILE.EXE the text is 22 long and covers columns 22
  // to 43.
  const int length = static_cast<int>(12 + name.size());
  EXPECT_EQ(s.text(22, 9, length), "Main file:  " + name);
  EXPECT_EQ(s.text(22, 10, length), "Compiling:  " + name);
  EXPECT_TRUE(s.attributes_are(22, 9, 21 + length, 10, 0x70));
  expect_success(s);
}

INSTANTIATE_TEST_SUITE_P(Targets, CompileTarget, ::testing::ValuesIn(target_cases),
                         [](const auto& target_info) { return std::to_string(target_info.param.target); });

TEST(CompileGag, AnyOtherTargetDoesNothing) {
  TempDir dir;
  ScopedCurrentDirectory in_dir(dir.path());
  for (int target : {0, 11, 255}) {
    Rig rig;
    rig.fill_screen();
    const Screen before = rig.screen();
    rig.type(key('x'));
    fakeide::compile_gag(rig.con, static_cast<std::uint8_t>(target));
    EXPECT_EQ(rig.screen().memory, before.memory);
    // The key is still there, so the gag returned without waiting for one.
    EXPECT_EQ(rig.keys_left(), 1u);
  }
  // All three targets ran in this directory, so one look at the end covers them.
  EXPECT_TRUE(names_in(dir.path()).empty());
}

// --- the box -------------------------------------------------------------------------------------

TEST(ShowCompileBox, DrawsTheBoxAndReturnsAtOnce) {
  Rig rig;
  rig.fill_screen();
  const Screen before = rig.screen();

  fakeide::show_compile_box(rig.con, "__FILE.XT");

  const Screen s = rig.screen();
  // The function only draws: no key was queued, none was awaited and no time passed.
  EXPECT_TRUE(rig.at_key_waits.empty());
  EXPECT_EQ(rig.now(), pc::Nanos{});
  EXPECT_FALSE(s.cursor_visible);
  EXPECT_TRUE(s.same_rows(before, 1, 6));
  EXPECT_TRUE(s.same_rows(before, 21, 25));
  // These two rows are only partly covered, so same_rows cannot be used; the cells next to the
  // frame and at the screen's edges are sampled instead.
  for (int row : {7, 20})
    for (int column : {1, 19, 61, 80}) {
      EXPECT_EQ(s.character(column, row), before.character(column, row)) << column << "," << row;
      EXPECT_EQ(s.attribute(column, row), before.attribute(column, row)) << column << "," << row;
    }

  // Double frame over columns 20 to 60, rows 7 to 20, black on light grey.
  EXPECT_EQ(s.text(20, 7, 12), "╔═══════════");
  // The title sits in the top line: 12 cells before it, 19 of text from column 32 to 50, and 10
  // after it make up the 41 columns.
  EXPECT_EQ(s.text(32, 7, 19), "Compiling to Memory");
  EXPECT_EQ(s.text(51, 7, 10), "═════════╗");
  for (int row = 8; row <= 19; ++row) {
    EXPECT_EQ(s.text(20, row, 1), "║");
    EXPECT_EQ(s.text(60, row, 1), "║");
  }
  EXPECT_EQ(
      s.text(20, 20, 41), "╚" + [] {
        // The line character takes several bytes in UTF-8, so std::string's repeat constructor
        // cannot build this row.
        std::string line;
        for (int i = 0; i < 39; ++i) line += "═";
        return line;
      }() + "╝");
  // Stops at row 18 because the inside of row 19 is the blue bar, which is checked separately
  // below.
  EXPECT_TRUE(s.attributes_are(20, 7, 60, 18, 0x70));
  EXPECT_TRUE(s.attributes_are(20, 20, 60, 20, 0x70));

  // Compared over the full inside width, so the blanks behind the name are checked too.
  EXPECT_EQ(s.text(21, 9, 39), " Main file:  __FILE.XT                 ");
  EXPECT_EQ(s.text(21, 10, 39), " Compiling:  __FILE.XT                 ");
  EXPECT_EQ(s.text(42, 12, 13), "Total    File");
  EXPECT_EQ(s.text(25, 13, 27), "Lines compiled:  3        3");
  // The two counts stand under the first letters of "Total" and "File", columns 42 and 51.
  EXPECT_EQ(s.character(42, 13), '3');
  EXPECT_EQ(s.character(51, 13), '3');
  EXPECT_EQ(s.text(25, 15, 23), "Available memory:  197K");
  for (int row : {8, 11, 14, 16, 17, 18}) EXPECT_TRUE(s.blank(21, row, 59, row, 0x70)) << row;

  EXPECT_EQ(s.text(21, 19, 39), "            Ctrl-Break to quit         ");
  EXPECT_TRUE(s.attributes_are(21, 19, 59, 19, 0x1F));
  EXPECT_EQ(s.text(60, 19, 1), "║");
  EXPECT_EQ(s.attribute(60, 19), 0x70);
}

// --- the screen and the keys ---------------------------------------------------------------------

TEST(CompileGag, PutsRowsSevenToTwentyBackCellForCell) {
  TempDir dir;
  ScopedCurrentDirectory in_dir(dir.path());
  Rig rig;
  rig.fill_screen();
  rig.con.place_cursor(3, 4);
  const Screen before = rig.screen();
  rig.type(key('x'));

  fakeide::compile_gag(rig.con, 1);

  ASSERT_EQ(rig.at_key_waits.size(), 1u);
  EXPECT_TRUE(rig.at_key_waits[0].same_rows(before, 1, 6));
  EXPECT_TRUE(rig.at_key_waits[0].same_rows(before, 21, 25));
  // Without this the test would also pass if the box had never been drawn.
  EXPECT_FALSE(rig.at_key_waits[0].same_rows(before, 7, 20));
  EXPECT_EQ(rig.screen().memory, before.memory);
  EXPECT_FALSE(rig.screen().cursor_visible);
  // Only the screen's contents are put back. The console keeps the attribute of the blinking text,
  // the full window and the hidden cursor.
  EXPECT_EQ(rig.con.attribute(), 0x9F);
  const console::Window window = rig.con.window();
  EXPECT_EQ(std::tuple(window.left, window.top, window.right, window.bottom), std::tuple(1, 1, 80, 25));
}

struct KeyCase {
  const char* name;
  std::vector<Keystroke> keys;
  std::size_t keys_read;  // keys the gag takes before it puts the screen back
  // The second byte of an arrow or function key, left over for the next read_key().
  std::optional<std::uint8_t> pending_scan_code;
};

// Capital M makes the gag read once more, and whatever comes then ends the wait, even another M.
// Small m, Esc and Enter end it at once.
const KeyCase key_cases[] = {
    {"CapitalMWaitsForOneMore", {key('M'), key('x'), key('y')}, 2, std::nullopt},
    {"TwoCapitalMs", {key('M'), key('M'), key('y')}, 2, std::nullopt},
    {"SmallMEndsTheWait", {key('m'), key('x')}, 1, std::nullopt},
    {"EscEndsTheWait", {key_esc, key('M')}, 1, std::nullopt},
    {"EnterEndsTheWait", {key_enter, key('x')}, 1, std::nullopt},
    // Right's scan code is that of M; its first byte is 0, so the wait ends and 4Dh stays pending.
    {"RightArrowLeavesItsScanCode", {key_right, key('x')}, 1, 0x4D},
    {"FunctionKeyLeavesItsScanCode", {key_f1}, 1, 0x3B},
    {"CapitalMThenArrow", {key('M'), key_up, key('x')}, 2, 0x48},
};

void PrintTo(const KeyCase& c, std::ostream* os) {
  *os << c.name;
}

class CompileKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(CompileKeys, EndTheWait) {
  const KeyCase& c = GetParam();
  TempDir dir;
  ScopedCurrentDirectory in_dir(dir.path());
  Rig rig;
  rig.fill_screen();
  const Screen before = rig.screen();
  for (Keystroke k : c.keys) rig.type(k);

  fakeide::compile_gag(rig.con, 2);

  EXPECT_EQ(rig.keys_left(), c.keys.size() - c.keys_read);
  // The extra read after capital M is a second wait, and the box must look the same during it.
  ASSERT_EQ(rig.at_key_waits.size(), c.keys_read);
  for (const Screen& s : rig.at_key_waits) expect_success(s);
  EXPECT_EQ(rig.screen().memory, before.memory);
  // Unread keys are still held by the rig, not by the machine's keyboard buffer.
  EXPECT_TRUE(rig.machine.keyboard.empty());
  if (c.pending_scan_code) {
    // The scan code comes back without another keystroke.
    EXPECT_EQ(rig.con.read_key(), *c.pending_scan_code);
    EXPECT_EQ(rig.at_key_waits.size(), c.keys_read);
  }
  // Has to follow the check of the scan code, since a pending one would be returned ahead of the
  // next key.
  if (rig.keys_left() > 0) {
    EXPECT_EQ(rig.con.read_key(), c.keys[c.keys_read].character);
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, CompileKeys, ::testing::ValuesIn(key_cases),
                         [](const auto& key_info) { return std::string(key_info.param.name); });

// --- the file ------------------------------------------------------------------------------------

TEST(CompileGag, ReplacesAnExistingFile) {
  TempDir dir;
  ScopedCurrentDirectory in_dir(dir.path());
  // 100 bytes are more than the 31 the gag writes, so a missing truncation would leave a tail of
  // z. The unnamed stream is closed at the end of this statement, so the text is on disk before
  // the gag runs.
  std::ofstream(dir.path() / "__FILE.PAS") << std::string(100, 'z');
  Rig rig;
  rig.type({key('x'), key('y')});

  fakeide::compile_gag(rig.con, 6);
  // The second run meets the file of the first; the result must still be 31 bytes, not 62.
  fakeide::compile_gag(rig.con, 6);

  EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"__FILE.PAS"});
  const auto bytes = file_bytes(dir.path() / "__FILE.PAS");
  EXPECT_EQ(bytes, std::vector<std::uint8_t>(congratulation.begin(), congratulation.end()));
}

// The kernel lets the superuser write a file that its owner may not; the compiler leaves it alone anyway.
TEST(CompileGag, LeavesAReadOnlyFileByteForByteAndStillSucceeds) {
  TempDir dir;
  ScopedCurrentDirectory in_dir(dir.path());
  const std::string kept = "@echo off\r\n";
  std::ofstream(dir.path() / "__FILE.BAT") << kept;
  ASSERT_EQ(::chmod("__FILE.BAT", 0444), 0);
  Rig rig;
  rig.type(key('x'));

  fakeide::compile_gag(rig.con, 3);

  const auto bytes = file_bytes(dir.path() / "__FILE.BAT");
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), kept);
  struct stat info {};
  ASSERT_EQ(::stat("__FILE.BAT", &info), 0);
  // The mode has to survive as well: a file deleted and made anew with the same text could still
  // differ here.
  EXPECT_EQ(info.st_mode & 07777, 0444u);
  ASSERT_EQ(rig.at_key_waits.size(), 1u);
  expect_success(rig.at_key_waits[0]);
}

TEST(CompileGag, NewFileTakesTheUsualPermissions) {
  TempDir dir;
  ScopedCurrentDirectory in_dir(dir.path());
  // Fixes the mask so the result does not depend on the user's own: 0666 without 022 is 0644. The
  // mask belongs to the whole process, so it is put back right after the call, ahead of any ASSERT
  // that could leave the test early.
  const mode_t old_mask = ::umask(022);
  Rig rig;
  rig.type(key('x'));
  fakeide::compile_gag(rig.con, 8);
  ::umask(old_mask);
  struct stat info {};
  ASSERT_EQ(::stat("__FILE.TXT", &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
}

// Places where the file cannot be made: the gag still says "Success" and nothing appears anywhere else.
// The current directory is root/work; root/outside is somewhere a planted link might point.
struct Paths {
  fs::path root;
  fs::path work;
  fs::path outside;
};

// plant runs before the gag and check after it. Both are plain function pointers, so the lambdas
// in the table cannot capture anything and get their directories through Paths.
struct FailureCase {
  const char* name;
  void (*plant)(const Paths&);
  void (*check)(const Paths&);
  bool needs_permissions;  // meaningless for a user who may write anywhere
};

// The obstacles use __FILE.EXE because the test below always compiles target 1.
const FailureCase failure_cases[] = {
    {"ReadOnlyDirectory", [](const Paths& p) { ::chmod(p.work.c_str(), 0555); },
     [](const Paths& p) { EXPECT_TRUE(names_in(p.work).empty()); }, true},
    {"DirectoryOfTheName", [](const Paths& p) { fs::create_directory(p.work / "__FILE.EXE"); },
     [](const Paths& p) {
       // The directory must neither be replaced by a file nor have one put inside it.
       EXPECT_TRUE(fs::is_directory(p.work / "__FILE.EXE"));
       EXPECT_TRUE(names_in(p.work / "__FILE.EXE").empty());
     },
     false},
    {"CurrentDirectoryRemoved", [](const Paths& p) { fs::remove(p.work); },
     [](const Paths& p) { EXPECT_FALSE(fs::exists(p.work)); }, false},
    {"LinkToAMissingFileOutside",
     [](const Paths& p) { fs::create_symlink(p.outside / "planted", p.work / "__FILE.EXE"); },
     [](const Paths& p) {
       // The link must remain a link, and writing through it would have created "planted" outside.
       EXPECT_TRUE(fs::is_symlink(p.work / "__FILE.EXE"));
       EXPECT_TRUE(names_in(p.outside).empty());
     },
     false},
    {"LinkToAFileOutside",
     [](const Paths& p) {
       std::ofstream(p.outside / "planted") << "keep me";
       fs::create_symlink(p.outside / "planted", p.work / "__FILE.EXE");
     },
     [](const Paths& p) {
       EXPECT_TRUE(fs::is_symlink(p.work / "__FILE.EXE"));
       // Nothing may be added beside the linked file, and its text must be unchanged.
       EXPECT_EQ(names_in(p.outside), std::set<std::string>{"planted"});
       const auto kept = file_bytes(p.outside / "planted");
       EXPECT_EQ(std::string(kept.begin(), kept.end()), "keep me");
     },
     false},
    {"HardLinkToAFileOutside",
     [](const Paths& p) {
       std::ofstream(p.outside / "planted") << "keep me";
       fs::create_hard_link(p.outside / "planted", p.work / "__FILE.EXE");
     },
     [](const Paths& p) {
       // Two names, one inside work and one outside, still share the file. Replacing the inner
       // name with a new file would bring the count down to 1.
       EXPECT_EQ(fs::hard_link_count(p.outside / "planted"), 2u);
       const auto kept = file_bytes(p.outside / "planted");
       EXPECT_EQ(std::string(kept.begin(), kept.end()), "keep me");
     },
     false},
    {"FifoOfTheName", [](const Paths& p) { ::mkfifo((p.work / "__FILE.EXE").c_str(), 0600); },
     [](const Paths& p) { EXPECT_TRUE(fs::is_fifo(p.work / "__FILE.EXE")); }, false},
};

void PrintTo(const FailureCase& c, std::ostream* os) {
  *os << c.name;
}

class CompileFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(CompileFailure, IsSilent) {
  const FailureCase& c = GetParam();
  // The permission bits set by chmod do not hold back the superuser, so the file would be written
  // after all.
  if (c.needs_permissions && ::geteuid() == 0) GTEST_SKIP() << "the superuser writes anywhere";
  TempDir dir;
  const Paths paths{dir.path(), dir.path() / "work", dir.path() / "outside"};
  fs::create_directory(paths.work);
  fs::create_directory(paths.outside);
  // Entered before planting: one case removes this directory, and afterwards it could no longer be
  // entered.
  ScopedCurrentDirectory in_dir(paths.work);
  c.plant(paths);
  Rig rig;
  rig.fill_screen();
  const Screen before = rig.screen();
  rig.type(key('x'));

  // An open that blocked on the FIFO would hang here; the alarm turns that into a failure.
  ::alarm(60);
  fakeide::compile_gag(rig.con, 1);
  ::alarm(0);

  ASSERT_EQ(rig.at_key_waits.size(), 1u);
  expect_success(rig.at_key_waits[0]);
  EXPECT_EQ(rig.screen().memory, before.memory);
  c.check(paths);
  std::set<std::string> expected_root{"outside"};
  // One case removes work, so it is expected only while it exists. Looking at the root as well
  // shows that no file was put one level up.
  if (fs::exists(paths.work)) expected_root.insert("work");
  EXPECT_EQ(names_in(paths.root), expected_root);
}

INSTANTIATE_TEST_SUITE_P(Failures, CompileFailure, ::testing::ValuesIn(failure_cases),
                         [](const auto& failure_info) { return std::string(failure_info.param.name); });

}  // namespace
