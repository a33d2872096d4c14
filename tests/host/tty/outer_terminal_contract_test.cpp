// The outer terminal's contract, as both hosts that drive the user's terminal through it keep it: the
// terminal host with a small program that waits for keys, and the pty host (its runner) with a real
// shell under it. Every case of the two tables runs against both hosts, on the pty harness, with a
// stand-in shell for job control. Where the hosts differ by design (the pty host hands SIGTERM, SIGINT
// and SIGQUIT to its shell, and an interactive /bin/sh ignores them), the table says what each does.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "host/terminal/terminal_host.h"
#include "tests/host/tty/pty_harness.h"

namespace {

using tty_test::Launch;
using tty_test::PtyHarness;
using tty_test::PtyOptions;
using tty_test::ReferenceTerminal;

enum class Host { terminal, pty };

void write_text(pc::Machine& machine, int column, int row, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i)
    machine.screen.set_cell(column + static_cast<int>(i), row, {static_cast<std::uint8_t>(text[i]), 0x1E});
}

// The terminal host's program: READY, then every key but q shown as "KEY k"; q ends the run with its
// character as the exit code.
int key_program(pc::Machine& machine) {
  machine.set_video_mode(3);
  write_text(machine, 10, 2, "READY");
  machine.screen.cursor_column = 7;
  machine.screen.cursor_row = 4;
  for (;;) {
    machine.clock().wait_for_key();
    const pc::Keystroke key = *machine.keyboard.pop();
    if (key.character == 'q') return 'q';
    write_text(machine, 10, 3, std::string("KEY ") + static_cast<char>(key.character));
  }
}

// A mode that a session switches on while it has the terminal.
struct Mode {
  std::string_view on;
  std::string_view off;
};

// What the user types, and what the session shows for it.
struct Exchange {
  std::string typed;
  std::string shown;
};

// A host under the contract: how it runs, what its session shows and how a user ends it.
struct Subject {
  tty_test::HostUnderTest host;
  std::string answers;      // the terminal's answers to the start-up questions, device attributes last
  std::vector<Mode> modes;  // switched on while the session has the terminal
  std::string banner;       // on the screen while the session is drawn
  int least_columns = 1;    // below this size the size message stands in for the session
  int least_rows = 1;
  Exchange set_up;     // once the session is first drawn
  std::string prompt;  // the shell's, on the line below the set-up's answer
  std::string normal_end;
  int normal_exit_code = 0;
  // The n-th input of a test that the session answers on the screen: it runs and reads its input.
  Exchange (*echo)(int n) = nullptr;
  // What the session shows of a terminal of `columns` x `rows`.
  Exchange (*size)(int columns, int rows) = nullptr;
};

std::string size_text(int columns, int rows) {
  return std::to_string(columns) + " x " + std::to_string(rows);
}

const Subject& subject(Host which) {
  static const Subject terminal_host{
      .host = {[] {
                 host::TerminalHost terminal{host::Settings{}, "test"};
                 return terminal.run(key_program);
               },
               {{"TERM", "xterm-256color"}, {"COLORTERM", std::nullopt}}},
      // kitty's keyboard flags: its keyboard protocol is pushed, and must be popped.
      .answers = "\x1b[?0u\x1b[?62;22c",
      .modes = {{"\x1b[?2004h", "\x1b[?2004l"}, {"\x1b[>1u", "\x1b[<u"}},
      .banner = "READY",
      .least_columns = 80,
      .least_rows = 25,
      .set_up = {},
      .prompt = "",
      .normal_end = "q",
      .normal_exit_code = 'q',
      .echo =
          [](int n) {
            const std::string key(1, static_cast<char>('a' + n));
            return Exchange{key, "KEY " + key};
          },
      .size =
          [](int columns, int rows) {
            return Exchange{"", size_text(columns, rows)};
          },
  };
  static const Subject pty_host{
      .host = tty_test::pty_host_runner(PTY_HOST_RUNNER),
      .answers = "\x1b[?62;22c",
      // The shell's bracketed paste, which the host switches on and off with the terminal.
      .modes = {{"\x1b[?2004h", "\x1b[?2004l"}},
      .banner = "RESIDENT READY",
      .least_columns = 1,
      .least_rows = 1,
      .set_up = {"printf '\\033[?2004h'; echo pa$((2+2))ste\r", "pa4ste"},
      .prompt = "$ ",
      .normal_end = "exit 3\r",
      .normal_exit_code = 3,
      // The shell's own line shows the sum unworked: only its output shows it worked.
      .echo =
          [](int n) {
            return Exchange{"echo al$((" + std::to_string(n) + "+2))ive\r",
                            "al" + std::to_string(n + 2) + "ive"};
          },
      .size =
          [](int columns, int rows) {
            return Exchange{"echo is $(stty size)\r",
                            "is " + std::to_string(rows) + ' ' + std::to_string(columns)};
          },
  };
  return which == Host::terminal ? terminal_host : pty_host;
}

// The session's screen is on the terminal: its banner, or the size message where the terminal is too
// small for it.
bool drawn(const Subject& s, const ReferenceTerminal& t) {
  if (t.columns() >= s.least_columns && t.rows() >= s.least_rows) return t.shows(s.banner);
  return t.shows(size_text(t.columns(), t.rows()));
}

// The shell's prompt stands on a fresh line, below the one that followed the set-up's answer.
bool fresh_prompt(const Subject& s, const ReferenceTerminal& t) {
  const int answer = t.row_with(s.set_up.shown);
  return answer >= 0 && t.row_ascii(answer + 2).starts_with(s.prompt);
}

// One run of a host under the contract, and what the contract says of it at every moment.
class ContractRun {
 public:
  ContractRun(const Subject& s, Launch launch) : subject_(s), harness_(s.host, options(s, launch)) {}

  PtyHarness& harness() { return harness_; }
  int takes() const { return takes_; }

  // Taken: drawn in raw mode, the start-up questions answered; the session set up for the test.
  void first_take() {
    ASSERT_TRUE(harness_.wait_for([&](const ReferenceTerminal& t) { return drawn(subject_, t); }))
        << harness_.errors();
    EXPECT_FALSE(harness_.settings_as_before()) << "not in raw mode";
    ++takes_;
    if (!subject_.set_up.typed.empty()) {
      harness_.send(subject_.set_up.typed);
      ASSERT_TRUE(harness_.wait_for_text(subject_.set_up.shown));
    }
  }

  // Taken again after a stop: the modes go out before anything else, then the screen is drawn whole
  // over what the shell drew meanwhile, in raw mode.
  void take_again() {
    ASSERT_TRUE(harness_.wait_for([&](const ReferenceTerminal& t) { return drawn(subject_, t); }));
    EXPECT_FALSE(harness_.settings_as_before()) << "not in raw mode";
    EXPECT_TRUE(
        std::string_view(harness_.output()).substr(quiet_from_).starts_with(subject_.modes.front().on));
    ++takes_;
  }

  // Given back: the settings as before, every mode switched off once for each time it went on, the
  // cursor shown.
  void expect_given_back() {
    EXPECT_TRUE(harness_.settings_as_before());
    expect_modes_off();
    EXPECT_TRUE(harness_.terminal().cursor_visible());
  }
  void expect_modes_off() {
    for (const Mode& mode : subject_.modes)
      EXPECT_EQ(tty_test::mode_pairs(harness_.output(), mode.on, mode.off), takes_) << mode.on.substr(1);
  }

  // The shell draws its own screen over the session's.
  void shell_draws(std::string_view text) {
    harness_.shell_writes("\x1b[H\x1b[2J" + std::string(text));
    ASSERT_TRUE(
        harness_.wait_for([&](const ReferenceTerminal& t) { return t.shows(text) && !drawn(subject_, t); }));
    quiet_from_ = harness_.output().size();
  }

  // Nothing written to the terminal since the shell drew, and its settings still the shell's.
  void expect_untouched() {
    harness_.read_pending();
    EXPECT_EQ(harness_.output().substr(quiet_from_), "");
    EXPECT_TRUE(harness_.settings_as_before());
  }

  // The session runs, reads its input and draws.
  void expect_going_on() {
    const Exchange exchange = subject_.echo(echoes_++);
    harness_.send(exchange.typed);
    EXPECT_TRUE(harness_.wait_for_text(exchange.shown)) << "no answer to " << exchange.typed;
    EXPECT_FALSE(harness_.settings_as_before()) << "not in raw mode";
  }

  // What is switched off so far, to see that nothing more is.
  std::vector<std::size_t> offs() const {
    std::vector<std::size_t> count;
    for (const Mode& mode : subject_.modes)
      count.push_back(tty_test::occurrences(harness_.output(), mode.off));
    return count;
  }

  // The normal end, and the terminal as the user had it.
  void end() {
    harness_.send(subject_.normal_end);
    EXPECT_EQ(harness_.exit_code(), subject_.normal_exit_code) << harness_.errors();
    expect_given_back();
    EXPECT_EQ(tty_test::occurrences(harness_.output(), "\x1b[c"), 1u) << "the questions went out again";
  }

 private:
  static PtyOptions options(const Subject& s, Launch launch) {
    PtyOptions options;
    options.launch = launch;
    options.answers = s.answers;
    return options;
  }

  const Subject& subject_;
  PtyHarness harness_;
  int takes_ = 0;
  std::size_t quiet_from_ = 0;
  int echoes_ = 0;
};

// What happens to the job, in order, each step with what the contract says of it.
enum class Step {
  none,            // the end of the steps
  stop,            // SIGTSTP from elsewhere: the terminal given back, the job stopped; the shell draws
  fg,              // the terminal to the job and SIGCONT: taken again
  bg,              // SIGCONT in the background: the terminal left alone
  stray_continue,  // SIGCONT with no stop before it, after the shell drew and set its own settings
  refused_stop,    // SIGTSTP where no shell could continue the job: the run goes on, drawn and raw
  shrink,          // the terminal shrinks to 60 x 20
  shows_new_size,  // the session shows the size the terminal has now
};

struct JobCase {
  const char* name;
  Launch launch;
  std::array<Step, 4> steps;
};

constexpr JobCase job_cases[] = {
    {"StopThenFg", Launch::foreground, {Step::stop, Step::fg, Step::stop, Step::fg}},
    {"StopThenBgThenFg", Launch::foreground, {Step::stop, Step::bg, Step::fg}},
    {"StartedInTheBackground", Launch::background, {Step::bg, Step::fg}},
    {"StrayContinue", Launch::foreground, {Step::stray_continue, Step::stray_continue}},
    {"SizeChangesWhileStopped",
     Launch::foreground,
     {Step::stop, Step::shrink, Step::fg, Step::shows_new_size}},
    {"RefusedStop", Launch::orphaned, {Step::refused_stop, Step::refused_stop}},
};

constexpr std::array hosts = {Host::terminal, Host::pty};

std::string host_name(Host host) {
  return host == Host::terminal ? "TerminalHost" : "PtyHost";
}

void PrintTo(Host host, std::ostream* out) {
  *out << host_name(host);
}
void PrintTo(const JobCase& job, std::ostream* out) {
  *out << job.name;
}

class JobControl : public testing::TestWithParam<std::tuple<Host, JobCase>> {};

TEST_P(JobControl, KeepsTheContract) {
  const auto& [host, job] = GetParam();
  const Subject& s = subject(host);
  ContractRun run(s, job.launch);
  PtyHarness& h = run.harness();
  ASSERT_TRUE(h.started());
  if (job.launch == Launch::background) {
    ASSERT_TRUE(h.wait_for_handlers());
    run.expect_untouched();
  } else {
    ASSERT_NO_FATAL_FAILURE(run.first_take());
  }
  for (const Step step : job.steps) {
    switch (step) {
      case Step::none:
        break;
      case Step::stop:
        h.signal_host(SIGTSTP);
        ASSERT_TRUE(h.wait_stopped());
        run.expect_given_back();
        ASSERT_NO_FATAL_FAILURE(run.shell_draws("$ stopped"));
        break;
      case Step::fg:
        h.fg();
        if (run.takes() == 0) {
          ASSERT_NO_FATAL_FAILURE(run.first_take());
        } else {
          ASSERT_NO_FATAL_FAILURE(run.take_again());
        }
        break;
      case Step::bg:
        h.bg();
        ASSERT_TRUE(h.wait_resting());
        run.expect_untouched();
        break;
      case Step::stray_continue: {
        // As after a stop the job never saw (SIGSTOP): the shell drew and put its own settings back.
        ASSERT_NO_FATAL_FAILURE(run.shell_draws("$ drawn over"));
        h.shell_sets(h.settings_before());
        const std::vector<std::size_t> offs = run.offs();
        h.signal_host(SIGCONT);
        ASSERT_TRUE(h.wait_for([&](const ReferenceTerminal& t) { return drawn(s, t); })) << "not drawn again";
        EXPECT_FALSE(h.settings_as_before()) << "not in raw mode again";
        EXPECT_EQ(run.offs(), offs) << "given back";
        break;
      }
      case Step::refused_stop: {
        const std::vector<std::size_t> offs = run.offs();
        h.signal_host(SIGTSTP);
        ASSERT_NO_FATAL_FAILURE(run.expect_going_on());
        EXPECT_TRUE(drawn(s, h.terminal()));
        EXPECT_EQ(run.offs(), offs) << "given back";
        break;
      }
      case Step::shrink:
        h.resize(60, 20);
        break;
      case Step::shows_new_size: {
        const Exchange size = s.size(h.terminal().columns(), h.terminal().rows());
        if (!size.typed.empty()) h.send(size.typed);
        EXPECT_TRUE(h.wait_for_text(size.shown));
        break;
      }
    }
  }
  run.end();
}

INSTANTIATE_TEST_SUITE_P(OuterTerminalContract, JobControl,
                         testing::Combine(testing::ValuesIn(hosts), testing::ValuesIn(job_cases)),
                         [](const testing::TestParamInfo<JobControl::ParamType>& param) {
                           return host_name(std::get<0>(param.param)) + "_" + std::get<1>(param.param).name;
                         });

// How the run is asked to end.
enum class Way { typed, signal, terminal_closed };

// What the run does then; unless it ends, it goes on drawn and raw, and ends as normal later.
enum class Result {
  ends,
  ignored,     // as if nothing came
  fresh_line,  // the shell's prompt on a line of its own below the last
};

struct Outcome {
  Result result = Result::ends;
  int exit_code = 0;
};
constexpr Outcome ends(int exit_code) {
  return {Result::ends, exit_code};
}
constexpr Outcome ignored{Result::ignored, 0};
constexpr Outcome fresh_line{Result::fresh_line, 0};

struct WayOut {
  const char* name;
  Way way;
  int signal_number;
  Outcome terminal_host;  // 128 + the signal
  Outcome pty_host;       // its shell's status; the shell decides about every signal but a hang-up
};

constexpr WayOut ways_out[] = {
    {"NormalEnd", Way::typed, 0, ends('q'), ends(3)},
    // An interactive /bin/sh ignores SIGTERM and SIGQUIT, and takes SIGINT for a fresh line.
    {"Sigterm", Way::signal, SIGTERM, ends(128 + SIGTERM), ignored},
    {"Sigint", Way::signal, SIGINT, ends(128 + SIGINT), fresh_line},
    {"Sigquit", Way::signal, SIGQUIT, ends(128 + SIGQUIT), ignored},
    {"Sighup", Way::signal, SIGHUP, ends(128 + SIGHUP), ends(128 + SIGHUP)},
    {"TerminalClosed", Way::terminal_closed, 0, ends(128 + SIGHUP), ends(128 + SIGHUP)},
    // Sent from elsewhere, so that the sanitizers leave it to its default action once the terminal is back.
    {"FatalSignal", Way::signal, SIGABRT, ends(128 + SIGABRT), ends(128 + SIGABRT)},
};

void PrintTo(const WayOut& way_out, std::ostream* out) {
  *out << way_out.name;
}

class WaysOut : public testing::TestWithParam<std::tuple<Host, WayOut>> {};

TEST_P(WaysOut, KeepTheContract) {
  const auto& [host, way_out] = GetParam();
  const Subject& s = subject(host);
  const Outcome expected = host == Host::terminal ? way_out.terminal_host : way_out.pty_host;
  ContractRun run(s, Launch::foreground);
  PtyHarness& h = run.harness();
  ASSERT_TRUE(h.started());
  ASSERT_NO_FATAL_FAILURE(run.first_take());
  const std::vector<std::size_t> offs = run.offs();
  switch (way_out.way) {
    case Way::typed:
      h.send(s.normal_end);
      break;
    case Way::signal:
      h.signal_host(way_out.signal_number);
      break;
    case Way::terminal_closed:
      h.hang_up();
      break;
  }
  if (expected.result != Result::ends) {
    // The shell has taken the signal before the next line is typed, which it would else abandon.
    if (expected.result == Result::fresh_line) {
      ASSERT_TRUE(h.wait_for([&](const ReferenceTerminal& t) { return fresh_prompt(s, t); }));
    }
    ASSERT_NO_FATAL_FAILURE(run.expect_going_on());
    EXPECT_EQ(run.offs(), offs) << "given back";
    run.end();
    return;
  }
  EXPECT_EQ(h.exit_code(), expected.exit_code) << h.errors();
  // A terminal that is gone has nothing left to put back.
  if (way_out.way != Way::terminal_closed) run.expect_given_back();
}

INSTANTIATE_TEST_SUITE_P(OuterTerminalContract, WaysOut,
                         testing::Combine(testing::ValuesIn(hosts), testing::ValuesIn(ways_out)),
                         [](const testing::TestParamInfo<WaysOut::ParamType>& param) {
                           return host_name(std::get<0>(param.param)) + "_" + std::get<1>(param.param).name;
                         });

}  // namespace
