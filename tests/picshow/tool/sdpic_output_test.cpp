// sdpic's outputs when the disk, the directory or a signal is against them: the old file stays as it
// was, nothing is left beside it, and the error says what the system said.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "picshow/format/picture_writer.h"
#include "picshow/tool/output_file.h"
#include "tests/picshow/tool/sdpic_rig.h"
#include "tests/support/temp_dir.h"

namespace picshow::tool {
namespace {

// A 256-colour picture whose 192,000-byte PPM outgrows every limit below, from a small packed file.
Picture large_picture() {
  Picture picture{.width = 320, .height = 200, .planes = 8, .palette = {}, .pixels = {}};
  picture.pixels.assign(std::size_t{320} * 200, 0);
  for (std::size_t i = 0; i < picture.pixels.size(); ++i)
    picture.pixels[i] = static_cast<std::uint8_t>(i / 2000);
  for (std::size_t i = 0; i < picture.palette.size(); ++i) picture.palette[i] = static_cast<std::uint8_t>(i);
  return picture;
}

const Bytes old_contents(1000, 'o');

class SdpicOutput : public testing::Test {
 protected:
  void SetUp() override {
    write_bytes(input(), written(large_picture()));
    std::filesystem::create_directory(folder());
    write_bytes(old_output(), old_contents);
  }
  std::filesystem::path input() const { return directory.path() / "large.exe"; }
  std::filesystem::path folder() const { return directory.path() / "out"; }
  std::filesystem::path old_output() const { return folder() / "old.ppm"; }

  // The old file as it was and alone in its directory.
  void expect_old_output_untouched(const std::filesystem::path& folder_seen) const {
    EXPECT_EQ(read_bytes(folder_seen / "old.ppm"), old_contents);
    EXPECT_EQ(names_in(folder_seen), std::set<std::string>{"old.ppm"});
  }
  testing_support::TempDir directory;
};

TEST_F(SdpicOutput, AFullFileSystemLeavesTheOldFileAndNoTemporary) {
  // A tmpfs of 100 KB in a mount namespace of a child's own; this process reaches it through the
  // child's root, so the run and its checks are ordinary ones here.
  int ready[2];
  int hold[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(hold), 0);
  const pid_t holder = fork();
  if (holder == 0) {
    close(ready[0]);
    close(hold[1]);
    const bool mounted = unshare(CLONE_NEWNS) == 0 &&
                         mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                         mount("tmpfs", folder().c_str(), "tmpfs", 0, "size=100k") == 0;
    const char answer = mounted ? 'y' : 'n';
    if (write(ready[1], &answer, 1) != 1) _exit(1);
    char end;
    while (read(hold[0], &end, 1) > 0) {
    }
    _exit(0);
  }
  close(ready[1]);
  close(hold[0]);
  char answer = 'n';
  const bool told = read(ready[0], &answer, 1) == 1;
  close(ready[0]);
  const std::filesystem::path small = "/proc/" + std::to_string(holder) + "/root" + folder().string();
  if (told && answer == 'y') {
    write_bytes(small / "old.ppm", old_contents);
    const Outcome run = sdpic({"unpack", input().string(), (small / "old.ppm").string()});
    EXPECT_EQ(run.exit_code, exit_output_failed);
    EXPECT_EQ(run.err, "sdpic: " + (small / "old.ppm").string() + ": " + std::strerror(ENOSPC) + "\n");
    expect_old_output_untouched(small);
  }
  close(hold[1]);
  waitpid(holder, nullptr, 0);
  if (!told || answer != 'y') GTEST_SKIP() << "no tmpfs can be mounted here (it takes CAP_SYS_ADMIN)";
}

TEST_F(SdpicOutput, AFileSizeLimitLeavesTheOldFileAndNoTemporary) {
  // With SIGXFSZ ignored the write that passes the limit fails with EFBIG, as one on a full disk does.
  const Outcome run = sdpic_in_child({"unpack", input().string(), old_output().string()}, [] {
    const rlimit limit{50'000, 50'000};
    setrlimit(RLIMIT_FSIZE, &limit);
    signal(SIGXFSZ, SIG_IGN);
  });
  EXPECT_EQ(run.exit_code, exit_output_failed);
  EXPECT_EQ(run.err, "sdpic: " + old_output().string() + ": " + std::strerror(EFBIG) + "\n");
  expect_old_output_untouched(folder());
}

TEST_F(SdpicOutput, ASignalFromTheKernelInTheMiddleOfTheWriteLeavesTheOldFile) {
  // SIGXFSZ at its default comes from inside the write that passes the limit, and ends the process.
  const Outcome run = sdpic_in_child({"unpack", input().string(), old_output().string()}, [] {
    const rlimit limit{50'000, 50'000};
    setrlimit(RLIMIT_FSIZE, &limit);
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
  });
  EXPECT_EQ(run.exit_code, 128 + SIGXFSZ);
  expect_old_output_untouched(folder());
}

// Gives up the capabilities that let root write where the permissions say no.
void give_up_file_capabilities() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2] = {};
  if (syscall(SYS_capget, &header, data) != 0) return;
  for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
    data[capability / 32].effective &= ~(1u << (capability % 32));
  syscall(SYS_capset, &header, data);
}

TEST_F(SdpicOutput, AnUnwritableDirectoryLeavesTheOldFileAndNoTemporary) {
  ASSERT_EQ(chmod(folder().c_str(), 0555), 0);
  const Outcome run =
      sdpic_in_child({"unpack", input().string(), old_output().string()}, give_up_file_capabilities);
  chmod(folder().c_str(), 0755);
  EXPECT_EQ(run.exit_code, exit_output_failed);
  EXPECT_EQ(run.err, "sdpic: " + old_output().string() + ": " + std::strerror(EACCES) + "\n");
  expect_old_output_untouched(folder());
}

// A write held half done in a child until a signal comes from outside, as a user's Ctrl-C, a kill or a
// closed terminal sends it.
struct Interruption {
  std::string name;
  int signal_number;
  bool ignored;  // as nohup leaves SIGHUP: the signal then ends nothing, and the write completes
};

class SdpicInterruptedOutput : public SdpicOutput, public testing::WithParamInterface<Interruption> {};

TEST_P(SdpicInterruptedOutput, LeavesTheOldFileAndNoTemporary) {
  const Interruption& interruption = GetParam();
  int half_written[2];
  int go_on[2];
  ASSERT_EQ(pipe(half_written), 0);
  ASSERT_EQ(pipe(go_on), 0);
  const pid_t writer = fork();
  if (writer == 0) {
    close(half_written[0]);
    close(go_on[1]);
    if (interruption.ignored) signal(interruption.signal_number, SIG_IGN);
    const int failure = replace_file(old_output(), [&](int descriptor) {
      const Bytes half(600, 'n');
      if (const int failed = write_all(descriptor, half); failed != 0) return failed;
      if (write(half_written[1], "h", 1) != 1) return EIO;
      char end;
      while (read(go_on[0], &end, 1) > 0) {
      }
      return write_all(descriptor, half);
    });
    _exit(failure == 0 ? 0 : 1);
  }
  close(half_written[1]);
  close(go_on[0]);
  char half;
  ASSERT_EQ(read(half_written[0], &half, 1), 1);
  // The new file exists beside the old one while the write is held.
  EXPECT_EQ(names_in(folder()).size(), 2u);
  kill(writer, interruption.signal_number);
  close(go_on[1]);
  int status = 0;
  waitpid(writer, &status, 0);
  close(half_written[0]);
  if (interruption.ignored) {
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(read_bytes(old_output()), Bytes(1200, 'n'));
    EXPECT_EQ(names_in(folder()), std::set<std::string>{"old.ppm"});
    return;
  }
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), interruption.signal_number);
  expect_old_output_untouched(folder());
}

INSTANTIATE_TEST_SUITE_P(Signals, SdpicInterruptedOutput,
                         testing::Values(Interruption{"interrupt", SIGINT, false},
                                         Interruption{"terminate", SIGTERM, false},
                                         Interruption{"hang_up", SIGHUP, false},
                                         Interruption{"quit", SIGQUIT, false},
                                         Interruption{"hang_up_ignored", SIGHUP, true}),
                         [](const auto& test_case) { return test_case.param.name; });

TEST_F(SdpicOutput, AReplacedFileKeepsItsPermissionsAndANewOneFollowsTheUmask) {
  ASSERT_EQ(chmod(old_output().c_str(), 0604), 0);
  EXPECT_EQ(sdpic({"unpack", input().string(), old_output().string()}).exit_code, exit_done);
  EXPECT_EQ(std::filesystem::file_size(old_output()), 192'000u + 15);
  struct stat status {};
  ASSERT_EQ(stat(old_output().c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0604u);

  const mode_t previous = umask(027);
  const Outcome made = sdpic({"unpack", input().string(), (folder() / "new.png").string()});
  umask(previous);
  EXPECT_EQ(made.exit_code, exit_done) << made.err;
  ASSERT_EQ(stat((folder() / "new.png").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  EXPECT_EQ(names_in(folder()), (std::set<std::string>{"new.png", "old.ppm"}));
}

TEST_F(SdpicOutput, AnOutputThroughASymbolicLinkReplacesTheFileItNames) {
  const auto link = directory.path() / "link.ppm";
  std::filesystem::create_symlink(old_output(), link);
  EXPECT_EQ(sdpic({"unpack", input().string(), link.string()}).exit_code, exit_done);
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(std::filesystem::file_size(old_output()), 192'000u + 15);
  EXPECT_EQ(names_in(folder()), std::set<std::string>{"old.ppm"});
}

TEST_F(SdpicOutput, RefusesToReplaceWhatIsNotARegularFile) {
  const auto fifo = folder() / "fifo.ppm";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  std::filesystem::create_directory(folder() / "directory.ppm");
  for (const auto& [name, message] :
       {std::pair{fifo, "is not a regular file"}, std::pair{folder() / "directory.ppm", "is a directory"}}) {
    const Outcome run = sdpic({"unpack", input().string(), name.string()});
    EXPECT_EQ(run.exit_code, exit_bad_input);
    EXPECT_NE(run.err.find("sdpic: " + name.string() + ": " + message), std::string::npos) << run.err;
  }
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));
  EXPECT_TRUE(std::filesystem::is_empty(folder() / "directory.ppm"));
}

}  // namespace
}  // namespace picshow::tool
