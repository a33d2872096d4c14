// sdpic's commands run in the test's own process or in a child of it, and the files they read and
// write.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "picshow/dos_viewer/dos_viewer.h"
#include "picshow/format/picture_writer.h"
#include "picshow/tool/sdpic.h"

namespace picshow::tool {

using Bytes = std::vector<std::uint8_t>;

struct Outcome {
  int exit_code;  // 128 + the signal's number for a child that a signal ended
  std::string out;
  std::string err;
};

inline Outcome sdpic(std::vector<std::string> arguments) {
  TextOut out;
  TextOut err;
  Streams streams{out, err};
  const int exit_code = sdpic_main(arguments, streams);
  return {exit_code, out.text(), err.text()};
}

// sdpic in a child process, after `prepare` has run there (a limit set, a capability given up): what
// the child printed on its error stream and how it ended. Commands that quantise are not run so, since
// the quantiser's thread pool does not survive a fork.
inline Outcome sdpic_in_child(std::vector<std::string> arguments, const std::function<void()>& prepare) {
  int report[2];
  if (pipe(report) != 0) return {-1, "", "no pipe"};
  const pid_t child = fork();
  if (child == 0) {
    close(report[0]);
    prepare();
    TextOut out;
    TextOut err;
    Streams streams{out, err};
    const int exit_code = sdpic_main(arguments, streams);
    const std::string text = err.text();
    if (write(report[1], text.data(), text.size()) < 0) _exit(126);
    _exit(exit_code);
  }
  close(report[1]);
  std::string err;
  char piece[4096];
  for (ssize_t got; (got = read(report[0], piece, sizeof piece)) > 0;)
    err.append(piece, static_cast<std::size_t>(got));
  close(report[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return {WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status), "", err};
}

inline Bytes read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void write_bytes(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Every name in `directory`, those that begin with a dot too.
inline std::set<std::string> names_in(const std::filesystem::path& directory) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory))
    names.insert(entry.path().filename().string());
  return names;
}

inline Bytes written(const Picture& picture, const WriteOptions& options = {}) {
  std::string error;
  return write_picture_file(picture, dos_viewer(), error, options).value_or(Bytes{});
}

}  // namespace picshow::tool
