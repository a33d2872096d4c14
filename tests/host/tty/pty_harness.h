// The user's terminal for the hosts' end-to-end tests. The test holds the master side of a
// pseudo-terminal and plays the terminal: what the host writes runs on the reference terminal (libvterm)
// and is kept as bytes too. On the other side a stand-in shell leads the session and runs the host as its
// job: in the foreground, in the background (`prog &`), or orphaned, with no shell above it that could
// continue it (`tmux new -d "exec prog"`); the test gives it a shell's job control commands. Every wait is
// for output, for the shell's report or for the host's end, each bounded by `patience`; none sleeps.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/host/tty/reference_terminal.h"

namespace tty_test {

constexpr auto patience = std::chrono::seconds(20);  // a bound against hangs, not a timing

// How the shell starts the host.
enum class Launch {
  foreground,  // as a foreground job: `fakeide`
  background,  // as a background job: `fakeide &`
  orphaned,    // as the session leader with no shell above it: `tmux new -d "exec fakeide"`
};

// Variables set for the host, or (without a value) unset.
using Environment = std::vector<std::pair<std::string, std::optional<std::string>>>;

// A host as its job runs it: in the job's own process, with its environment set and the terminal as
// standard input and output. `run` returns the exit code, or execs the host.
struct HostUnderTest {
  std::function<int()> run;
  Environment environment;
};

// The pty host's runner at `runner`, exec'd by the job of the stand-in shell, with /bin/sh as the user's
// shell and the terminal's variables a user of xterm has.
HostUnderTest pty_host_runner(const char* runner);

struct PtyOptions {
  unsigned short columns = 80;
  unsigned short rows = 25;
  Launch launch = Launch::foreground;
  std::optional<cc_t> erase;  // the user's erase character, set on the terminal before the host starts
  Environment environment;    // over the host's own
  // What the terminal sends once the host has asked its device attributes, the last question: its answers
  // to the start-up questions, and keys typed meanwhile.
  std::string answers;
};

// How often `of` occurs in `text`.
std::size_t occurrences(std::string_view text, std::string_view of);
// Whether each `on` in `out` is followed by its `off` before the next `on`, and the last by one too;
// the number of such pairs, or -1 where they do not alternate.
int mode_pairs(std::string_view out, std::string_view on, std::string_view off);

class PtyHarness {
 public:
  explicit PtyHarness(const HostUnderTest& host, PtyOptions options = {});
  ~PtyHarness();
  PtyHarness(const PtyHarness&) = delete;
  PtyHarness& operator=(const PtyHarness&) = delete;

  bool started() const { return host_ > 0; }

  // Reads until `bytes` have come after what earlier calls found.
  bool read_until(std::string_view bytes);
  // Reads until `shown` holds for the reference terminal.
  bool wait_for(const std::function<bool(const ReferenceTerminal&)>& shown,
                std::chrono::steady_clock::duration bound = patience);
  bool wait_for_text(std::string_view text, std::chrono::steady_clock::duration bound = patience);
  // Reads whatever output has come by now.
  void read_pending();

  void send(std::string_view bytes);
  // The terminal window takes a new size: the kernel tells the foreground job.
  void resize(unsigned short columns, unsigned short rows);
  // The terminal goes away, as when its window is closed.
  void hang_up();
  void signal_host(int signal_number);
  // Output of the shell (its prompt, a screen of its own) while the job is stopped or in the background.
  void shell_writes(std::string_view bytes);
  // Terminal settings as the shell sets them (its own, after a stop the job never saw).
  void shell_sets(const termios& settings);

  // What the shell does for its job: `fg` (the terminal to the job, then SIGCONT), `bg` (SIGCONT
  // only), and `kill %1` as dash does it (SIGTERM) and as bash does it (SIGTERM, then SIGCONT for a
  // stopped job).
  void fg() { command('f'); }
  void bg() { command('b'); }
  void kill_as_dash() { command('t'); }
  void kill_as_bash() { command('T'); }

  // The host has installed its handler of SIGCONT (/proc/PID/status, SigCgt): it is past its start
  // and about to look whose the terminal is.
  bool wait_for_handlers();
  // The shell reports a stop of its job (and has taken the terminal back, as a shell does).
  bool wait_stopped();
  // The host runs again after a stop and has come to rest in a wait (/proc/PID/stat: S).
  bool wait_resting();
  // The host's exit code (128 + signal if one ended it), reading its output meanwhile; -1 when it did
  // not end.
  int exit_code();

  const termios& settings_before() const { return before_; }
  bool settings_as_before() const;
  const ReferenceTerminal& terminal() const { return terminal_; }
  const std::string& output() const { return output_; }
  std::size_t searched() const { return searched_; }
  // What the host wrote to its standard error so far.
  const std::string& errors();

 private:
  termios settings() const;
  void command(char c);
  bool read_some(std::chrono::steady_clock::time_point until);
  void read_errors();
  std::string without_application_strings(std::string_view bytes);
  [[noreturn]] void run_host(const HostUnderTest& host, int tty, int errors);
  [[noreturn]] void run_shell(const std::string& slave_name, const HostUnderTest& host, int status,
                              int commands, int errors);

  PtyOptions options_;
  ReferenceTerminal terminal_;
  int master_ = -1;
  int slave_ = -1;
  int status_ = -1;
  int commands_ = -1;
  int errors_ = -1;
  pid_t shell_ = -1;
  pid_t host_ = -1;
  bool ended_ = false;
  termios before_{};
  std::string output_;
  std::size_t searched_ = 0;
  std::string errors_text_;
  std::string answers_;
  bool held_escape_ = false;
  bool in_apc_ = false;
  bool apc_escape_ = false;
};

}  // namespace tty_test
