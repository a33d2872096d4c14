// The terminal host on a pseudo-terminal: a child plays the shell (a session with the terminal as its
// controlling terminal, the host in a foreground job of its own), the test plays the terminal. Waits
// are for output or for the child, each bounded; none sleeps.
#include "host/terminal/terminal_host.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr auto patience = std::chrono::seconds(20);  // a bound against hangs, not a timing

// How the shell starts the host.
enum class Launch {
  foreground,  // as a foreground job: `fakeide`
  background,  // as a background job: `fakeide &`
  orphaned,    // as the session leader with no shell above it: `tmux new -d "exec fakeide"`
};

struct ChildOptions {
  unsigned short columns = 80;
  unsigned short rows = 25;
  Launch launch = Launch::foreground;
  bool quiet = false;  // the host's stderr goes to /dev/null (for runs that end with a sanitizer's report)
  // Variables set (or, without a value, unset) for the host; TERM=xterm-256color unless one sets it.
  std::vector<std::pair<std::string, std::optional<std::string>>> environment;
  host::Settings settings{};
};

class PtyChild {
 public:
  PtyChild(const host::Program& program, unsigned short columns, unsigned short rows, bool quiet = false)
      : PtyChild(program, ChildOptions{columns, rows, Launch::foreground, quiet, {}, {}}) {}

  PtyChild(const host::Program& program, ChildOptions options) : options_(std::move(options)) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    const std::string slave_name = ptsname(master_);
    winsize size{options_.rows, options_.columns, 0, 0};
    ioctl(master_, TIOCSWINSZ, &size);
    slave_ = open(slave_name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    tcgetattr(slave_, &before_);
    int status[2];
    int commands[2];
    if (pipe(status) != 0 || pipe(commands) != 0) return;
    shell_ = fork();
    if (shell_ == 0) {
      close(status[0]);
      close(commands[1]);
      run_shell(slave_name, program, status[1], commands[0]);
    }
    close(status[1]);
    close(commands[0]);
    status_ = status[0];
    commands_ = commands[1];
    if (::read(status_, &host_, sizeof host_) != sizeof host_) host_ = -1;
  }

  ~PtyChild() {
    if (shell_ > 0 && !ended_) {
      kill(host_, SIGKILL);
      kill(shell_, SIGKILL);
      waitpid(shell_, nullptr, 0);
    }
    for (const int fd : {master_, slave_, status_, commands_})
      if (fd >= 0) close(fd);
  }

  bool started() const { return host_ > 0; }

  // Reads until `text` has come after what earlier calls found.
  bool read_until(std::string_view text) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
      const std::size_t at = output_.find(text, searched_);
      if (at != std::string::npos) {
        searched_ = at + text.size();
        return true;
      }
      if (std::chrono::steady_clock::now() >= deadline || !read_some(1000)) return false;
    }
  }

  void send(std::string_view bytes) {
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
  }
  void signal_host(int signal_number) { kill(host_, signal_number); }
  void resize(unsigned short columns, unsigned short rows) {
    winsize size{rows, columns, 0, 0};
    ioctl(master_, TIOCSWINSZ, &size);
  }

  // What the shell does for its job: `fg` (the terminal to the job, then SIGCONT), `bg` (SIGCONT
  // only), and `kill %1` as dash does it (SIGTERM) and as bash does it (SIGTERM, then SIGCONT for a
  // stopped job).
  void fg() { command('f'); }
  void bg() { command('b'); }
  void kill_as_dash() { command('t'); }
  void kill_as_bash() { command('T'); }

  // The shell reports a stop of its job (and has taken the terminal back, as a shell does).
  bool wait_stopped() {
    pollfd fd{status_, POLLIN, 0};
    char byte = 0;
    return poll(&fd, 1, static_cast<int>(patience / std::chrono::milliseconds(1))) == 1 &&
           ::read(status_, &byte, 1) == 1 && byte == 'S';
  }

  // The host's exit code (128 + signal if one ended it), reading its output meanwhile.
  int exit_code() {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    int status = 0;
    while (waitpid(shell_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() >= deadline) return -1;
      read_some(20);
    }
    ended_ = true;
    while (read_some(0)) {
    }
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);  // the host itself, when it leads the session
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Reads whatever output has come by now.
  void read_pending() {
    while (read_some(0)) {
    }
  }

  termios settings() const {
    termios now{};
    tcgetattr(slave_, &now);
    return now;
  }
  const termios& settings_before() const { return before_; }
  const std::string& output() const { return output_; }
  std::size_t searched() const { return searched_; }

 private:
  void command(char c) { ASSERT_EQ(::write(commands_, &c, 1), 1); }

  bool read_some(int timeout_ms) {
    pollfd fd{master_, POLLIN, 0};
    if (poll(&fd, 1, timeout_ms) != 1) return timeout_ms > 0;
    char buffer[4096];
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;
    output_.append(buffer, static_cast<std::size_t>(n));
    return true;
  }

  [[noreturn]] void run_host(const host::Program& program, int tty) {
    ::signal(SIGTTOU, SIG_DFL);
    setenv("TERM", "xterm-256color", 1);
    unsetenv("COLORTERM");
    for (const auto& [name, value] : options_.environment) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
    dup2(tty, STDIN_FILENO);
    dup2(tty, STDOUT_FILENO);
    if (options_.quiet) dup2(open("/dev/null", O_WRONLY), STDERR_FILENO);
    close(tty);
    host::TerminalHost terminal{options_.settings};
    _exit(terminal.run(program));
  }

  // The child: a session leader with the terminal, the host as its job (foreground or background),
  // so that job control works as under a shell; or, orphaned, the host leads the session itself.
  [[noreturn]] void run_shell(const std::string& slave_name, const host::Program& program, int status,
                              int commands) {
    setsid();
    const int tty = open(slave_name.c_str(), O_RDWR);  // becomes the controlling terminal
    ::signal(SIGTTOU, SIG_IGN);
    if (options_.launch == Launch::orphaned) {
      const pid_t self = getpid();
      [[maybe_unused]] ssize_t n = ::write(status, &self, sizeof self);
      close(status);
      close(commands);
      run_host(program, tty);
    }
    sigset_t child_signal;
    sigemptyset(&child_signal);
    sigaddset(&child_signal, SIGCHLD);
    sigprocmask(SIG_BLOCK, &child_signal, nullptr);
    const int child_events = signalfd(-1, &child_signal, SFD_CLOEXEC);
    const bool foreground = options_.launch == Launch::foreground;
    const pid_t job = fork();
    if (job == 0) {
      sigprocmask(SIG_UNBLOCK, &child_signal, nullptr);
      setpgid(0, 0);
      if (foreground) tcsetpgrp(tty, getpid());
      close(status);
      close(commands);
      close(child_events);
      run_host(program, tty);
    }
    setpgid(job, job);
    if (foreground) tcsetpgrp(tty, job);
    [[maybe_unused]] ssize_t n = ::write(status, &job, sizeof job);
    for (;;) {
      pollfd fds[2] = {{child_events, POLLIN, 0}, {commands, POLLIN, 0}};
      if (poll(fds, 2, -1) < 0) continue;
      if (fds[0].revents != 0) {
        signalfd_siginfo info{};
        n = ::read(child_events, &info, sizeof info);
        int st = 0;
        while (waitpid(job, &st, WUNTRACED | WNOHANG) > 0) {
          if (WIFSTOPPED(st)) {
            tcsetpgrp(tty, getpgrp());
            n = ::write(status, "S", 1);
          } else if (WIFEXITED(st)) {
            _exit(WEXITSTATUS(st));
          } else if (WIFSIGNALED(st)) {
            _exit(128 + WTERMSIG(st));
          }
        }
      }
      if (fds[1].revents != 0) {
        char c = 0;
        if (::read(commands, &c, 1) != 1) _exit(125);
        if (c == 'f') tcsetpgrp(tty, job);
        if (c == 't' || c == 'T') kill(-job, SIGTERM);
        if (c != 't') kill(-job, SIGCONT);
      }
    }
  }

  ChildOptions options_;
  int master_ = -1;
  int slave_ = -1;
  int status_ = -1;
  int commands_ = -1;
  pid_t shell_ = -1;
  pid_t host_ = -1;
  bool ended_ = false;
  termios before_{};
  std::string output_;
  std::size_t searched_ = 0;
};

bool same_settings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// Shows READY and ends with the character of the first key as its exit code.
int ready_then_key(pc::Machine& machine) {
  machine.set_video_mode(3);
  constexpr std::string_view text = "READY";
  for (std::size_t i = 0; i < text.size(); ++i)
    machine.screen.set_cell(static_cast<int>(10 + i), 2, {static_cast<std::uint8_t>(text[i]), 0x1E});
  machine.screen.cursor_column = 7;
  machine.screen.cursor_row = 4;
  machine.clock().wait_for_key();
  return machine.keyboard.pop()->character;
}

// As ready_then_key, but it ends only at a second key.
int ready_then_two_keys(pc::Machine& machine) {
  const int first = ready_then_key(machine);
  machine.clock().wait_for_key();
  return first;
}

constexpr std::string_view device_attributes = "\x1b[?62;22c";

// The host has started, asked its questions (device attributes last), had them answered, and the
// program says READY.
bool started_and_ready(PtyChild& child) {
  if (!child.started() || !child.read_until("\x1b[c")) return false;
  child.send(device_attributes);
  return child.read_until("READY");
}

TEST(TerminalHost, RunsAndPutsTheTerminalBack) {
  PtyChild child(ready_then_key, 80, 25);
  ASSERT_TRUE(started_and_ready(child));
  EXPECT_FALSE(same_settings(child.settings(), child.settings_before()));  // raw meanwhile
  child.send("q");
  EXPECT_EQ(child.exit_code(), 'q');
  EXPECT_TRUE(same_settings(child.settings(), child.settings_before()));
  const std::string& out = child.output();
  EXPECT_NE(out.find("\x1b[?2004h"), std::string::npos);
  const std::string tail = out.substr(out.rfind("READY"));
  EXPECT_NE(tail.find("\x1b[?2004l"), std::string::npos);
  EXPECT_NE(tail.find("\x1b[0m"), std::string::npos);
  EXPECT_NE(tail.find("\x1b[?25h"), std::string::npos);
  // From the cursor at column 8 of row 5 to column 1 of row 6.
  EXPECT_NE(tail.find("\x1b[0m\r\n\x1b[?25h"), std::string::npos);
  EXPECT_EQ(out.find("\x1b[?1049h"), std::string::npos);  // no alternate screen
  EXPECT_EQ(out.find("\x1b[>1u"), std::string::npos);     // no kitty protocol without its answer
}

TEST(TerminalHost, KeysTypedDuringTheQuestionsAreKeptAndAnswersAreNoKeys) {
  PtyChild child(ready_then_key, 80, 25);
  ASSERT_TRUE(child.started());
  ASSERT_TRUE(child.read_until("\x1b[c"));
  child.send("\x1b[?1u");  // kitty's keyboard flags
  child.send("w");
  child.send("\x1b[8;25;80t");
  child.send(device_attributes);
  EXPECT_EQ(child.exit_code(), 'w');
  const std::string& out = child.output();
  const std::size_t push = out.find("\x1b[>1u");
  ASSERT_NE(push, std::string::npos);
  EXPECT_NE(out.find("\x1b[<u", push), std::string::npos);  // popped at the end
  EXPECT_TRUE(same_settings(child.settings(), child.settings_before()));
}

TEST(TerminalHost, ALoneEscIsTheEscKey) {
  PtyChild child(ready_then_key, 80, 25);
  ASSERT_TRUE(started_and_ready(child));
  child.send("\x1b");
  EXPECT_EQ(child.exit_code(), 27);
}

TEST(TerminalHost, SigtermEndsTheRunAndPutsTheTerminalBack) {
  PtyChild child(ready_then_key, 80, 25);
  ASSERT_TRUE(started_and_ready(child));
  child.signal_host(SIGTERM);
  EXPECT_EQ(child.exit_code(), 128 + SIGTERM);
  EXPECT_TRUE(same_settings(child.settings(), child.settings_before()));
  EXPECT_NE(child.output().find("\x1b[?25h", child.searched()), std::string::npos);
}

TEST(TerminalHost, AWaitThatIsAlreadyOverStillReadsKeys) {
  // A program that polls the keyboard between zero-length waits, as one polls interrupt 16h function 01h.
  PtyChild child(
      [](pc::Machine& machine) {
        machine.screen.set_cell(0, 0, {'R', 0x07});
        for (;;) {
          machine.clock().wait_until(machine.now());
          if (const auto key = machine.keyboard.pop()) return static_cast<int>(key->character);
        }
      },
      80, 25);
  ASSERT_TRUE(child.started());
  ASSERT_TRUE(child.read_until("\x1b[c"));
  child.send(device_attributes);
  ASSERT_TRUE(child.read_until("R"));
  child.send("p");
  EXPECT_EQ(child.exit_code(), 'p');
}

TEST(TerminalHost, ControlKeysReachTheProgramAsKeys) {
  // Raw mode: no signal from Ctrl-C, Ctrl-\\ or Ctrl-Z, no flow control from Ctrl-S and Ctrl-Q.
  for (const char key : {'\x03', '\x1c', '\x1a', '\x13', '\x11', '\x0f', '\x16'}) {
    PtyChild child(ready_then_key, 80, 25);
    ASSERT_TRUE(started_and_ready(child));
    child.send(std::string(1, key));
    EXPECT_EQ(child.exit_code(), key);
  }
}

TEST(TerminalHost, EachEndingSignalEndsTheRunWith128PlusIt) {
  for (const int signal_number : {SIGINT, SIGHUP, SIGQUIT}) {
    PtyChild child(ready_then_key, 80, 25);
    ASSERT_TRUE(started_and_ready(child));
    child.signal_host(signal_number);
    EXPECT_EQ(child.exit_code(), 128 + signal_number);
    EXPECT_TRUE(same_settings(child.settings(), child.settings_before()));
  }
}

TEST(TerminalHost, AFatalSignalPutsTheTerminalBackBeforeItGoesOn) {
  PtyChild child(
      [](pc::Machine& machine) {
        ready_then_key(machine);
        std::abort();
        return 0;
      },
      80, 25);
  ASSERT_TRUE(started_and_ready(child));
  child.send("a");
  EXPECT_EQ(child.exit_code(), 128 + SIGABRT);
  EXPECT_TRUE(same_settings(child.settings(), child.settings_before()));
  const std::string tail = child.output().substr(child.searched());
  EXPECT_NE(tail.find("\x1b[?2004l"), std::string::npos);
  EXPECT_NE(tail.find("\x1b[?25h"), std::string::npos);
}

TEST(TerminalHost, AFaultPutsTheTerminalBackBeforeItGoesOn) {
  // A segmentation fault sent by raise, and a real one; either ends the process (under AddressSanitizer
  // with its report), after the terminal is back.
  const host::Program sent = [](pc::Machine& machine) {
    ready_then_key(machine);
    std::raise(SIGSEGV);
    return 0;
  };
  const host::Program real = [](pc::Machine& machine) {
    ready_then_key(machine);
    *reinterpret_cast<volatile int*>(std::uintptr_t{8}) = 1;
    return 0;
  };
  for (const host::Program& program : {sent, real}) {
    PtyChild child(program, 80, 25, true);
    ASSERT_TRUE(started_and_ready(child));
    child.send("a");
    const int code = child.exit_code();
    EXPECT_NE(code, 0);
    EXPECT_NE(code, -1);
    EXPECT_TRUE(same_settings(child.settings(), child.settings_before()));
  }
}

TEST(TerminalHost, ASuspendPutsTheTerminalBackAndTheResumeRedraws) {
  PtyChild child(ready_then_key, 80, 25);
  ASSERT_TRUE(started_and_ready(child));
  child.signal_host(SIGTSTP);
  ASSERT_TRUE(child.wait_stopped());
  EXPECT_TRUE(same_settings(child.settings(), child.settings_before()));
  child.fg();
  ASSERT_TRUE(child.read_until("\x1b[2J"));  // drawn whole again
  ASSERT_TRUE(child.read_until("READY"));
  EXPECT_FALSE(same_settings(child.settings(), child.settings_before()));
  child.send("z");
  EXPECT_EQ(child.exit_code(), 'z');
  EXPECT_TRUE(same_settings(child.settings(), child.settings_before()));
}

std::size_t occurrences(std::string_view text, std::string_view of) {
  std::size_t count = 0;
  for (std::size_t at = text.find(of); at != std::string_view::npos; at = text.find(of, at + 1)) ++count;
  return count;
}

TEST(TerminalHost, EveryKittyKeyboardPushIsPoppedAcrossASuspend) {
  // kitty's keyboard modes are a stack: a push that no pop matches leaves the shell with CSI u keys.
  PtyChild child(ready_then_key, 80, 25);
  ASSERT_TRUE(child.started());
  ASSERT_TRUE(child.read_until("\x1b[c"));
  child.send("\x1b[?0u");
  child.send(device_attributes);
  ASSERT_TRUE(child.read_until("READY"));
  child.signal_host(SIGTSTP);
  ASSERT_TRUE(child.wait_stopped());
  child.fg();
  ASSERT_TRUE(child.read_until("READY"));
  child.send("s");
  EXPECT_EQ(child.exit_code(), 's');
  const std::string& out = child.output();
  EXPECT_EQ(occurrences(out, "\x1b[>1u"), 2u);  // at the start and on the resume
  EXPECT_EQ(occurrences(out, "\x1b[<u"), occurrences(out, "\x1b[>1u"));
  EXPECT_EQ(occurrences(out, "\x1b[?2004h"), occurrences(out, "\x1b[?2004l"));
}

TEST(TerminalHost, ASmallTerminalIsAskedToGrowAndShowsAMessageUntilItDoes) {
  PtyChild child(ready_then_two_keys, 60, 20);
  ASSERT_TRUE(child.started());
  ASSERT_TRUE(child.read_until("\x1b[c"));
  child.send(device_attributes);
  ASSERT_TRUE(child.read_until("\x1b[8;25;80t"));
  ASSERT_TRUE(child.read_until("60 x 20"));
  child.send("k");  // kept while the message shows
  EXPECT_EQ(child.output().find("READY"), std::string::npos);
  child.resize(80, 25);
  ASSERT_TRUE(child.read_until("READY"));
  child.send("x");
  EXPECT_EQ(child.exit_code(), 'k');
  EXPECT_NE(child.output().find("\x1b[8;20;60t", child.searched()), std::string::npos);  // the old size back
}

TEST(TerminalHost, ASmallTerminalIsAskedToGrowAgainAfterASuspend) {
  PtyChild child(ready_then_key, 60, 20);
  ASSERT_TRUE(child.started());
  ASSERT_TRUE(child.read_until("\x1b[c"));
  child.send(device_attributes);
  ASSERT_TRUE(child.read_until("\x1b[8;25;80t"));
  child.resize(80, 25);  // the terminal takes the size asked for
  ASSERT_TRUE(child.read_until("READY"));
  child.signal_host(SIGTSTP);
  ASSERT_TRUE(child.wait_stopped());
  ASSERT_TRUE(child.read_until("\x1b[8;20;60t"));  // the shell gets its size back meanwhile
  child.resize(60, 20);
  child.fg();
  ASSERT_TRUE(child.read_until("\x1b[8;25;80t"));
  child.send("q");
  EXPECT_EQ(child.exit_code(), 'q');
}

TEST(TerminalHost, WithoutATerminalItSaysSoAndEndsWithCode2) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDERR_FILENO);
    host::TerminalHost terminal{host::Settings{}};
    _exit(terminal.run([](pc::Machine&) { return 0; }));
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
}

}  // namespace
