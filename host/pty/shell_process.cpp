#include "host/pty/shell_process.h"

#include <fcntl.h>
#include <pty.h>
#include <pwd.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

extern char** environ;

namespace host {

namespace {

// The environment of the shell: ours, with the terminal's type and colours, and without a size that
// would contradict the pseudo-terminal's.
std::vector<std::string> shell_environment() {
  std::vector<std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view variable(*entry);
    const std::string_view name = variable.substr(0, variable.find('='));
    if (name == "TERM" || name == "COLORTERM" || name == "LINES" || name == "COLUMNS") continue;
    variables.emplace_back(variable);
  }
  variables.emplace_back("TERM=xterm-256color");
  variables.emplace_back("COLORTERM=truecolor");
  return variables;
}

// A window size of `columns` x `rows`, each limited to what the kernel's record holds; no pixels, since
// the shell's cells are not the outer terminal's pixels.
winsize window_size(int columns, int rows) {
  constexpr int largest = std::numeric_limits<unsigned short>::max();
  return {static_cast<unsigned short>(std::clamp(rows, 1, largest)),
          static_cast<unsigned short>(std::clamp(columns, 1, largest)), 0, 0};
}

// The signals whose handling a new program must not inherit from us.
constexpr std::array reset_signals = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM, SIGTSTP, SIGTTIN,
                                      SIGTTOU, SIGCONT, SIGCHLD, SIGPIPE, SIGWINCH};

// In the child, between fork and exec: async-signal-safe calls only. Reports errno on `report` when
// the shell cannot be run.
[[noreturn]] void run_shell(int slave, int report, const char* path, char* const argv[], char* const envp[]) {
  setsid();
  ioctl(slave, TIOCSCTTY, 0);
  dup2(slave, STDIN_FILENO);
  dup2(slave, STDOUT_FILENO);
  dup2(slave, STDERR_FILENO);
  if (slave > STDERR_FILENO) close(slave);
  for (const int s : reset_signals) ::signal(s, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  execve(path, argv, envp);
  const int error = errno;
  [[maybe_unused]] const ssize_t n = ::write(report, &error, sizeof error);
  _exit(127);
}

}  // namespace

std::string user_shell() {
  if (const char* shell = std::getenv("SHELL"); shell != nullptr && *shell != '\0') return shell;
  if (const passwd* entry = getpwuid(getuid());
      entry != nullptr && entry->pw_shell != nullptr && *entry->pw_shell != '\0')
    return entry->pw_shell;
  return "/bin/sh";
}

std::unique_ptr<ShellProcess> ShellProcess::start(const std::string& shell, const termios& modes, int columns,
                                                  int rows, std::string& error) {
  if (access(shell.c_str(), X_OK) != 0) {
    error = "cannot run the shell " + shell + ": " + std::strerror(errno);
    return nullptr;
  }
  int master = -1;
  int slave = -1;
  termios shell_modes = modes;
  winsize size = window_size(columns, rows);
  if (openpty(&master, &slave, nullptr, &shell_modes, &size) != 0) {
    error = std::string("cannot open a pseudo-terminal: ") + std::strerror(errno);
    return nullptr;
  }
  fcntl(master, F_SETFD, FD_CLOEXEC);
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);

  // Everything the child needs is made before the fork.
  const std::string name = shell.substr(shell.rfind('/') + 1);
  std::vector<std::string> environment = shell_environment();
  std::vector<char*> envp;
  for (std::string& variable : environment) envp.push_back(variable.data());
  envp.push_back(nullptr);
  std::string argv0 = name;
  char* argv[] = {argv0.data(), nullptr};

  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    error = std::string("cannot make a pipe: ") + std::strerror(errno);
    close(master);
    close(slave);
    return nullptr;
  }
  const pid_t pid = fork();
  if (pid < 0) {
    error = std::string("cannot start the shell: ") + std::strerror(errno);
    for (const int fd : {master, slave, report[0], report[1]}) close(fd);
    return nullptr;
  }
  if (pid == 0) {
    close(master);
    close(report[0]);
    run_shell(slave, report[1], shell.c_str(), argv, envp.data());
  }
  close(slave);
  close(report[1]);
  std::unique_ptr<ShellProcess> process(new ShellProcess(master, pid));
  // The pipe closes on a successful exec; an errno comes through it from a failed one.
  int exec_error = 0;
  ssize_t n = 0;
  do {
    n = ::read(report[0], &exec_error, sizeof exec_error);
  } while (n < 0 && errno == EINTR);
  close(report[0]);
  if (n == static_cast<ssize_t>(sizeof exec_error)) {
    error = "cannot run the shell " + shell + ": " + std::strerror(exec_error);
    process->exit_status();
    return nullptr;
  }
  return process;
}

ShellProcess::~ShellProcess() {
  if (!exit_status()) {
    signal(SIGHUP);
    signal(SIGCONT);  // a stopped job could not take the hangup
  }
  close(master_);
  // A shell that ignores the hangup gets a while to end, then SIGKILL.
  for (int tries = 0; !exit_status(); ++tries) {
    if (tries == 100) ::kill(-pid_, SIGKILL);
    const timespec pause{0, 10'000'000};
    nanosleep(&pause, nullptr);
  }
}

std::optional<int> ShellProcess::exit_status() {
  if (status_) return status_;
  int status = 0;
  const pid_t ended = waitpid(pid_, &status, WNOHANG);
  if (ended == pid_) {
    if (WIFEXITED(status)) status_ = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) status_ = 128 + WTERMSIG(status);
  } else if (ended < 0 && errno == ECHILD) {
    status_ = 128 + SIGHUP;  // someone else reaped it: nothing more to learn
  }
  return status_;
}

void ShellProcess::resize(int columns, int rows) {
  const winsize size = window_size(columns, rows);
  ioctl(master_, TIOCSWINSZ, &size);
}

void ShellProcess::signal(int signal_number) {
  ::kill(-pid_, signal_number);
  const pid_t foreground = tcgetpgrp(master_);
  if (foreground > 0 && foreground != pid_) ::kill(-foreground, signal_number);
}

bool ShellProcess::flushes_input_on(std::string_view typed) const {
  termios modes{};
  if (tcgetattr(master_, &modes) != 0 || (modes.c_lflag & ISIG) == 0 || (modes.c_lflag & NOFLSH) != 0)
    return false;
  for (const int which : {VINTR, VQUIT, VSUSP}) {
    const cc_t c = modes.c_cc[which];
    if (c != _POSIX_VDISABLE && typed.find(static_cast<char>(c)) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace host
