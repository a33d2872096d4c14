// The file system: the path search, and writing a file that stays in a file of its own.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "console/console.h"

namespace console {

namespace {

// Neither follows a symbolic link nor blocks on a FIFO that has no reader.
constexpr int open_for_writing = O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;

// Closes the descriptor however the write ends.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

std::string Console::find_on_path(std::string_view name, std::string_view list) const {
  namespace fs = std::filesystem;
  std::error_code error;
  auto holds = [&](const fs::path& directory) {
    const fs::path candidate = directory / fs::path(name);
    if (!fs::is_regular_file(candidate, error)) return std::optional<std::string>();
    // The full name, also for a directory that the list gives relative to the current one.
    const fs::path full = fs::absolute(candidate, error);
    return std::optional<std::string>((error ? candidate : full).lexically_normal().string());
  };
  if (name.empty()) return {};
  if (auto found = holds(fs::current_path(error))) return *found;
  // DOS separates the directories with semicolons, POSIX with colons; a list may use either.
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t end = list.find_first_of(";:", start);
    if (end == std::string_view::npos) end = list.size();
    const std::string_view directory = list.substr(start, end - start);
    if (!directory.empty())
      if (auto found = holds(fs::path(directory))) return *found;
    start = end + 1;
  }
  return {};
}

bool Console::write_file(std::string_view name, std::string_view bytes) {
  const std::string path(name);
  // A file that this call makes is written whatever mode the umask gave it; an existing one only when
  // its owner may write it, so that a read-only file stays as it is also for the superuser, whom the
  // kernel would let through.
  bool created = true;
  int fd = ::open(path.c_str(), open_for_writing | O_CREAT | O_EXCL, 0666);
  if (fd < 0 && errno == EEXIST) {
    created = false;
    fd = ::open(path.c_str(), open_for_writing);
  }
  if (fd < 0) return false;
  const Descriptor file(fd);
  // Nothing is cut before the name proves to be a regular file with no second link: a FIFO, a device
  // or a hard link to a file elsewhere keeps what it holds.
  struct stat status {};
  if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_nlink != 1) return false;
  if (!created && (status.st_mode & S_IWUSR) == 0) return false;
  if (!created && ::ftruncate(file.get(), 0) != 0) return false;
  return write_all(file.get(), bytes);
}

}  // namespace console
