/*
 * Starts the program as a child with a chosen environment, gathers what it writes and turns its
 * end into an exit code. Both runners build a ProgramCall, read through read_some until the output
 * ends or has shown enough, and then collect the child with exit_code_of. Waiting before reading
 * could hang, since a child that fills a pipe stops until somebody empties it.
 */
#include "tests/main/program_run.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

extern char** environ;

namespace main_test {

namespace {

// The variables and arguments as execve takes them; built before a fork, which may then only exec.
struct ProgramCall {
  explicit ProgramCall(const std::vector<std::string>& assignments) {
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string_view variable(*entry);
      // The equals sign limits the second test to NO_COLOR itself, while the first takes out a
      // whole family by prefix. The filter sees inherited variables alone, so an assignment can
      // put either kind back.
      if (!variable.starts_with("PRANKS_") && !variable.starts_with("NO_COLOR="))
        texts.emplace_back(variable);
    }
    texts.insert(texts.end(), assignments.begin(), assignments.end());
    // Pointers are taken once texts has its final size: a later insertion could move the strings
    // and leave the pointers dangling.
    for (std::string& text : texts) environment.push_back(text.data());
    environment.push_back(nullptr);
  }
  std::string binary = PRANKS_FAKEIDE;
  // Must stay below binary, as members are initialised in order of declaration and this one points
  // into it.
  std::vector<char*> arguments{binary.data(), nullptr};
  std::vector<std::string> texts;
  std::vector<char*> environment;
};

int exit_code_of(pid_t child) {
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // A program ended by a signal has no exit code of its own and gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Appends what is there to read; false at the end of the stream.
bool read_some(int fd, std::string& into) {
  char buffer[4096];
  const ssize_t n = ::read(fd, buffer, sizeof buffer);
  if (n > 0) into.append(buffer, static_cast<std::size_t>(n));
  // An interrupted read counts as still open, so the caller tries again; a return of 0 or another
  // error ends the stream.
  return n > 0 || (n < 0 && errno == EINTR);
}

}  // namespace

ProgramRun run_on_pipes(const std::vector<std::string>& assignments) {
  ProgramCall call(assignments);
  int out[2], err[2];
  ProgramRun run;
  // Close-on-exec keeps these descriptors out of the program, which gets just the copies that dup2
  // makes on 1 and 2. A stray write end left open there could hold back the end of the stream.
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  pid_t child = -1;
  const int spawned = posix_spawn(&child, call.binary.c_str(), &actions, nullptr, call.arguments.data(),
                                  call.environment.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  ::close(err[1]);
  // posix_spawn returns its error number directly. If it failed there is no child to wait for, and
  // exit_code stays -1.
  if (spawned == 0) {
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* into[2] = {&run.out, &run.err};
    // Both pipes are watched together, because draining one first could leave the program stuck on
    // the other. poll skips negative descriptors, so -1 marks a finished stream.
    while (fds[0].fd >= 0 || fds[1].fd >= 0) {
      if (::poll(fds, 2, -1) < 0 && errno != EINTR) break;
      // Any event leads to a read, not just POLLIN: a closed pipe may report a hang-up alone, and
      // the read then finds the end.
      for (int i = 0; i < 2; ++i)
        if (fds[i].fd >= 0 && fds[i].revents != 0 && !read_some(fds[i].fd, *into[i])) fds[i].fd = -1;
    }
    run.exit_code = exit_code_of(child);
  }
  ::close(out[0]);
  ::close(err[0]);
  return run;
}

ProgramRun run_on_pty_until_drawn(const std::vector<std::string>& assignments) {
  ProgramCall call(assignments);
  winsize size{25, 80, 0, 0};
  int master = -1;
  ProgramRun run;
  const pid_t child = ::forkpty(&master, nullptr, nullptr, &size);
  if (child < 0) return run;
  if (child == 0) {
    ::execve(call.binary.c_str(), call.arguments.data(), call.environment.data());
    ::_exit(127);
  }
  // The pseudo-terminal reads as ended (EIO) once the program has gone.
  bool drawn = false;
  while (!drawn && read_some(master, run.out)) drawn = run.out.find('\x1b') != std::string::npos;
  // A program that drew is killed and so reports -1; one that ended before drawing keeps its own
  // code, such as 2 for a refused setting.
  if (drawn) ::kill(child, SIGKILL);
  run.exit_code = exit_code_of(child);
  ::close(master);
  return run;
}

}  // namespace main_test
