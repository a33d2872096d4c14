// The path search and the writing of a file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "console/console.h"
#include "tests/support/rig.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_rig::Rig;
using testing_support::ScopedCurrentDirectory;
using testing_support::TempDir;
namespace fs = std::filesystem;

// Reads in binary, so "\r\n" is compared byte for byte. A file that cannot be opened gives an
// empty string as well.
std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Uses lstat, so a symbolic link is not followed. The mask keeps the permission bits with setuid,
// setgid and sticky, and drops the file type. A name that does not exist gives 0, the same as a
// file of mode 0.
unsigned permissions(const fs::path& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// The umask set for the scope.
class ScopedUmask {
 public:
  // umask sets the new mask and returns the old one in a single call. The mask belongs to the
  // whole process, so the destructor must put the old one back before other files are made.
  explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(previous_); }
  // A copy would set the old mask a second time, at the end of its own scope.
  ScopedUmask(const ScopedUmask&) = delete;
  ScopedUmask& operator=(const ScopedUmask&) = delete;

 private:
  mode_t previous_;
};

// target.txt lies only in b and both.txt in a and b, so the first shows that the search goes on
// past a directory without the file, and the second that it stops at the first match.
TEST(ConsoleEnvironment, FindOnPathLooksInTheCurrentDirectoryThenTheList) {
  namespace fs = std::filesystem;
  Rig r;
  const fs::path base = fs::temp_directory_path() / ("console_path_" + std::to_string(::getpid()));
  fs::create_directories(base / "cwd");
  fs::create_directories(base / "a");
  fs::create_directories(base / "b");
  std::ofstream(base / "b" / "target.txt") << "x";
  std::ofstream(base / "a" / "both.txt") << "x";
  std::ofstream(base / "b" / "both.txt") << "x";
  const fs::path old = fs::current_path();
  fs::current_path(base / "cwd");
  const std::string list = (base / "a").string() + ";" + (base / "b").string();
  EXPECT_EQ(r.con.find_on_path("target.txt", list), (base / "b" / "target.txt").string());
  EXPECT_EQ(r.con.find_on_path("both.txt", list), (base / "a" / "both.txt").string());
  EXPECT_EQ(r.con.find_on_path("both.txt", (base / "b").string() + ":" + (base / "a").string()),
            (base / "b" / "both.txt").string());
  EXPECT_EQ(r.con.find_on_path("missing.txt", list), "");
  std::ofstream("here.txt") << "x";
  EXPECT_EQ(r.con.find_on_path("here.txt", list), (base / "cwd" / "here.txt").string());
  EXPECT_EQ(r.con.find_on_path("target.txt", ""), "");
  // A directory given relative to the current one still yields the file's full name.
  const fs::path cwd = fs::current_path();
  EXPECT_EQ(r.con.find_on_path("target.txt", "../a;../b"), (cwd.parent_path() / "b" / "target.txt").string());
  // The current directory lies inside base, so the old one is restored before the tree is removed.
  fs::current_path(old);
  fs::remove_all(base);
}

struct NewFileCase {
  mode_t umask;
  unsigned mode;
};

class WriteFileCreates : public ::testing::TestWithParam<NewFileCase> {};

// Even a umask that takes the owner's write permission away leaves the new file holding its bytes.
TEST_P(WriteFileCreates, AFileOfMode0666LessTheUmaskHoldingTheBytes) {
  TempDir dir;
  ScopedCurrentDirectory in_dir(dir.path());
  Rig r;
  {
    // Set only after the temporary directory and the rig exist, and undone before the checks, so
    // that it affects the one file written here.
    ScopedUmask mask(GetParam().umask);
    EXPECT_TRUE(r.con.write_file("NEW.TXT", "made\r\n"));
  }
  EXPECT_EQ(contents(dir.path() / "NEW.TXT"), "made\r\n");
  EXPECT_EQ(permissions(dir.path() / "NEW.TXT"), GetParam().mode);
}

// The mode is 0666 with the bits of the umask taken out: 022 leaves 0644, and 0277 leaves the
// owner's read bit, 0400.
INSTANTIATE_TEST_SUITE_P(Umasks, WriteFileCreates,
                         ::testing::Values(NewFileCase{0, 0666}, NewFileCase{022, 0644},
                                           NewFileCase{0277, 0400}, NewFileCase{0777, 0}));

// The old text is longer than the new, so a write that did not cut the file short would leave z's
// behind. Mode 0620 is not one that the usual umask 022 gives a new file, so a file made afresh
// would show. Writing an empty text succeeds and empties the file.
TEST(WriteFile, ReplacesWhatAWritableFileHeldAndKeepsItsMode) {
  TempDir dir;
  ScopedCurrentDirectory in_dir(dir.path());
  std::ofstream("OLD.TXT") << std::string(100, 'z');
  ::chmod("OLD.TXT", 0620);
  Rig r;
  EXPECT_TRUE(r.con.write_file("OLD.TXT", "new"));
  EXPECT_EQ(contents("OLD.TXT"), "new");
  EXPECT_EQ(permissions("OLD.TXT"), 0620u);
  EXPECT_TRUE(r.con.write_file("OLD.TXT", ""));
  EXPECT_EQ(contents("OLD.TXT"), "");
}

// A file whose owner may not write it stays byte for byte, for the superuser as for anyone, whatever
// the group and the others may do.
class WriteFileLeavesReadOnly : public ::testing::TestWithParam<unsigned> {};

// The system lets the superuser open such a file for writing, so a refusal for that user has to
// come from the mode bits themselves.
TEST_P(WriteFileLeavesReadOnly, FilesAsTheyAre) {
  TempDir dir;
  ScopedCurrentDirectory in_dir(dir.path());
  std::ofstream("KEPT.TXT") << "keep me";
  ::chmod("KEPT.TXT", GetParam());
  Rig r;
  EXPECT_FALSE(r.con.write_file("KEPT.TXT", "overwritten"));
  EXPECT_EQ(contents("KEPT.TXT"), "keep me");
  EXPECT_EQ(permissions("KEPT.TXT"), GetParam());
}

// The owner's write bit, 0200, is clear in all five; 0466 and 0577 do let the group and the others
// write.
INSTANTIATE_TEST_SUITE_P(Modes, WriteFileLeavesReadOnly, ::testing::Values(0444u, 0400u, 0466u, 0577u, 0u));

// Writing through the soft or the hard link would change target, so its contents are checked after
// the loop. A plain open of a fifo for writing waits until there is a reader, and here there is
// none, so write_file must return false without such a wait.
TEST(WriteFile, SaysSoWhenANameIsNoFileOfItsOwn) {
  TempDir dir;
  ScopedCurrentDirectory in_dir(dir.path());
  std::ofstream("target") << "keep me";
  fs::create_symlink("target", "soft");
  fs::create_hard_link("target", "hard");
  fs::create_directory("folder");
  ::mkfifo("fifo", 0600);
  Rig r;
  for (const char* name : {"soft", "hard", "folder", "fifo", "missing/file"})
    EXPECT_FALSE(r.con.write_file(name, "overwritten")) << name;
  EXPECT_EQ(contents("target"), "keep me");
  EXPECT_TRUE(fs::is_symlink("soft"));
  EXPECT_TRUE(fs::is_fifo("fifo"));
  // A missing directory in the name makes the write fail and is not created on the way.
  EXPECT_FALSE(fs::exists("missing"));
}

}  // namespace
