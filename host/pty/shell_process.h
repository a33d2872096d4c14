// The user's shell on a pseudo-terminal of its own, of the size it is given: a new session whose controlling
// terminal is the pseudo-terminal, so that its job control works as in any terminal.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace host {

// $SHELL where it is set, else the login shell of the user in the password database, else /bin/sh.
std::string user_shell();

class ShellProcess {
 public:
  // Starts `shell` with TERM=xterm-256color and COLORTERM=truecolor, the terminal modes `modes` and
  // `columns` x `rows` cells; nothing, with a message in `error` naming what failed, when it cannot.
  static std::unique_ptr<ShellProcess> start(const std::string& shell, const termios& modes, int columns,
                                             int rows, std::string& error);
  // A shell that still runs gets SIGHUP, as from a terminal that hangs up, and is waited for.
  ~ShellProcess();
  ShellProcess(const ShellProcess&) = delete;
  ShellProcess& operator=(const ShellProcess&) = delete;

  // The pseudo-terminal's master side, non-blocking.
  int master_fd() const { return master_; }
  pid_t pid() const { return pid_; }

  // The shell's exit status once it has ended (128 + n for a shell that signal n killed); nothing while
  // it runs.
  std::optional<int> exit_status();
  // Sends `signal_number` to the shell's process group and to the pseudo-terminal's foreground job.
  void signal(int signal_number);
  // Whether `typed` holds a character on which the pseudo-terminal's modes (as its programs set them
  // now) send a signal and flush its input: ISIG on, NOFLSH off, and VINTR, VQUIT or VSUSP among them.
  bool flushes_input_on(std::string_view typed) const;
  // The pseudo-terminal's new size; the kernel tells its foreground job with SIGWINCH where it changed.
  void resize(int columns, int rows);

 private:
  ShellProcess(int master, pid_t pid) : master_(master), pid_(pid) {}

  int master_ = -1;
  pid_t pid_ = -1;
  std::optional<int> status_;
};

}  // namespace host
