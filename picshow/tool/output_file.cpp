#include "picshow/tool/output_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <random>
#include <system_error>

namespace picshow::tool {

namespace {

// The signals whose default action ends the process, and so would leave the new file behind.
constexpr std::array ending_signals{SIGHUP,  SIGINT,  SIGQUIT, SIGPIPE, SIGALRM,   SIGTERM,
                                    SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF};

// The new file's name, for the handler; set only while the file exists under it.
char temporary_name[PATH_MAX];
volatile sig_atomic_t temporary_exists = 0;

extern "C" void remove_temporary_and_end(int signal_number) {
  if (temporary_exists) unlink(temporary_name);
  // SA_RESETHAND has put back the default action, and SA_NODEFER lets it end the process here.
  raise(signal_number);
}

sigset_t ending_signal_set() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal_number : ending_signals) sigaddset(&set, signal_number);
  return set;
}

// Holds the ending signals back for its scope, so that the new file and the handler's view of it
// change together.
class SignalsHeld {
 public:
  SignalsHeld() {
    const sigset_t set = ending_signal_set();
    pthread_sigmask(SIG_BLOCK, &set, &previous_);
  }
  ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

// The handler on the ending signals for its scope; a signal that is ignored or handled already is left
// as it is, since it would not end the process.
class RemovalOnSignals {
 public:
  RemovalOnSignals() {
    for (std::size_t i = 0; i < ending_signals.size(); ++i) {
      struct sigaction current {};
      sigaction(ending_signals[i], nullptr, &current);
      installed_[i] = current.sa_handler == SIG_DFL;
      if (!installed_[i]) continue;
      struct sigaction removal {};
      removal.sa_handler = remove_temporary_and_end;
      sigemptyset(&removal.sa_mask);
      removal.sa_flags = SA_RESETHAND | SA_NODEFER;
      sigaction(ending_signals[i], &removal, nullptr);
    }
  }
  ~RemovalOnSignals() {
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    for (std::size_t i = 0; i < ending_signals.size(); ++i)
      if (installed_[i]) sigaction(ending_signals[i], &default_action, nullptr);
  }
  RemovalOnSignals(const RemovalOnSignals&) = delete;
  RemovalOnSignals& operator=(const RemovalOnSignals&) = delete;

 private:
  std::array<bool, ending_signals.size()> installed_{};
};

// The file that writing `path` replaces: the one a symbolic link names, so that the link stays a link.
std::filesystem::path replaced_file(const std::filesystem::path& path) {
  std::error_code code;
  if (!std::filesystem::is_symlink(path, code)) return path;
  const std::filesystem::path target = std::filesystem::canonical(path, code);
  return code ? path : target;
}

// Creates a new file beside `path` under an unused name that starts with a dot; -1 with errno set
// when it cannot. The name goes to `temporary_name` for the handler in the same step.
int create_temporary(const std::filesystem::path& path) {
  // A name of a few characters less than the longest, so that the dot and the suffix still fit.
  constexpr std::size_t kept_name_bytes = 200;
  const std::string name = path.filename().string().substr(0, kept_name_bytes);
  const std::filesystem::path directory = path.has_parent_path() ? path.parent_path() : ".";
  static std::minstd_rand generator{std::random_device{}()};
  constexpr std::string_view letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string suffix(6, ' ');
    for (char& letter : suffix) letter = letters[generator() % letters.size()];
    const std::string candidate = (directory / ("." + name + "." + suffix)).string();
    if (candidate.size() >= sizeof temporary_name) {
      errno = ENAMETOOLONG;
      return -1;
    }
    const SignalsHeld held;
    // 0666: the permissions that the umask leaves for a new file, as any program's output gets.
    const int descriptor = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor >= 0) {
      std::memcpy(temporary_name, candidate.c_str(), candidate.size() + 1);
      temporary_exists = 1;
      return descriptor;
    }
    if (errno != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
}

// The new file's contents and permissions, on the disk; 0 or the errno value.
int fill_temporary(int descriptor, const std::filesystem::path& replaced,
                   const WriteContents& write_contents) {
  struct stat old {};
  const bool replaces = stat(replaced.c_str(), &old) == 0;
  if (replaces) {
    if (fchmod(descriptor, old.st_mode & 07777) != 0) return errno;
    // Another owner's file stays theirs where we may give it to them (as root); elsewhere it is ours.
    if (old.st_uid != geteuid() || old.st_gid != getegid())
      if (fchown(descriptor, old.st_uid, old.st_gid) != 0 && errno != EPERM) return errno;
  }
  if (const int failure = write_contents(descriptor); failure != 0) return failure;
  // Where the new file takes an old one's place, its contents reach the disk before the rename does, so
  // that a crash leaves one or the other whole; a file that replaces nothing has nothing to lose.
  if (replaces && fsync(descriptor) != 0) return errno;
  return 0;
}

}  // namespace

int write_all(int descriptor, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(descriptor, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return 0;
}

std::string output_fault(const std::filesystem::path& input, const std::filesystem::path& output) {
  struct stat output_status {};
  if (stat(output.c_str(), &output_status) != 0) return {};
  struct stat input_status {};
  if (stat(input.c_str(), &input_status) == 0 && input_status.st_dev == output_status.st_dev &&
      input_status.st_ino == output_status.st_ino)
    return "is the input file " + input.string() + "; give the output another name";
  if (!S_ISREG(output_status.st_mode))
    return S_ISDIR(output_status.st_mode) ? "is a directory" : "is not a regular file, which sdpic replaces";
  return {};
}

int replace_file(const std::filesystem::path& path, const WriteContents& write_contents) {
  const std::filesystem::path replaced = replaced_file(path);
  const RemovalOnSignals removal;
  const int descriptor = create_temporary(replaced);
  if (descriptor < 0) return errno;
  int failure = fill_temporary(descriptor, replaced, write_contents);
  if (close(descriptor) != 0 && failure == 0) failure = errno;
  const SignalsHeld held;
  if (failure == 0 && rename(temporary_name, replaced.c_str()) != 0) failure = errno;
  if (failure != 0) unlink(temporary_name);
  temporary_exists = 0;
  return failure;
}

}  // namespace picshow::tool
