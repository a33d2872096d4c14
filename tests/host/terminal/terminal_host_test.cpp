// The terminal host end to end, on the pty harness: the test plays the user's terminal, a stand-in shell
// runs the host as its job (in the foreground unless a test says otherwise). Waits are for output or for
// the shell's report, each bounded; none sleeps.
#include "host/terminal/terminal_host.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/tty/control_sequences.h"
#include "pc/cp866.h"
#include "tests/host/tty/pty_harness.h"

namespace {

using tty_test::Environment;
using tty_test::Launch;
using tty_test::mode_pairs;
using tty_test::occurrences;
using tty_test::PtyHarness;
using tty_test::PtyOptions;

// The terminal host running `program` with `settings`, as the job of the stand-in shell.
tty_test::HostUnderTest terminal_host(host::Program program, host::Settings settings = {}) {
  return {[program = std::move(program), settings] {
            host::TerminalHost terminal{settings, "test"};
            return terminal.run(program);
          },
          {{"TERM", "xterm-256color"}, {"COLORTERM", std::nullopt}}};
}

PtyOptions sized(unsigned short columns, unsigned short rows) {
  PtyOptions options;
  options.columns = columns;
  options.rows = rows;
  return options;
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

// Ends at once with exit code 7, having only printed a message elsewhere, as picshow /CGA does.
int ends_without_drawing(pc::Machine&) {
  return 7;
}

// Writes a line and ends without a wait: its screen is the one it leaves.
int draws_then_ends(pc::Machine& machine) {
  constexpr std::string_view text = "LEFT BEHIND";
  for (std::size_t i = 0; i < text.size(); ++i)
    machine.screen.set_cell(static_cast<int>(i), 0, {static_cast<std::uint8_t>(text[i]), 0x07});
  machine.screen.cursor_row = 1;
  return 0;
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
bool started_and_ready(PtyHarness& child) {
  if (!child.started() || !child.read_until("\x1b[c")) return false;
  child.send(device_attributes);
  return child.read_until("READY");
}

TEST(TerminalHost, RunsAndPutsTheTerminalBack) {
  PtyHarness child(terminal_host(ready_then_key));
  ASSERT_TRUE(started_and_ready(child));
  EXPECT_FALSE(child.settings_as_before());  // raw meanwhile
  child.send("q");
  EXPECT_EQ(child.exit_code(), 'q');
  EXPECT_TRUE(child.settings_as_before());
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
  PtyHarness child(terminal_host(ready_then_key));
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
  EXPECT_TRUE(child.settings_as_before());
}

// Every answer of the start-up round trip, as a terminal on a slow link sends it once the questions'
// time has run out.
constexpr std::string_view late_answers =
    "\x1b[?1u\x1b[8;25;80t\x1b[4;500;800t\x1b[6;20;10t\x1bP1$r48:2::1:2:3m\x1b\\\x1b_Gi=31;OK\x1b\\"
    "\x1b[?2;0;1000;1000S\x1b[>41;379;0c\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c";

TEST(TerminalHost, AnswersThatComeLateAreNoKeys) {
  for (const bool in_pieces : {false, true}) {
    SCOPED_TRACE(in_pieces ? "a byte at a time" : "whole");
    PtyHarness child(terminal_host(ready_then_key));
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.read_until("\x1b[c"));
    // No answer: the first frame comes once the questions' time is over.
    ASSERT_TRUE(child.read_until("READY"));
    if (in_pieces) {
      for (const char byte : late_answers) child.send(std::string_view(&byte, 1));
    } else {
      child.send(late_answers);
    }
    child.send("w");
    EXPECT_EQ(child.exit_code(), 'w');
  }
}

TEST(TerminalHost, ALoneEscIsTheEscKey) {
  PtyHarness child(terminal_host(ready_then_key));
  ASSERT_TRUE(started_and_ready(child));
  child.send("\x1b");
  EXPECT_EQ(child.exit_code(), 27);
}

TEST(TerminalHost, SigtermEndsTheRunAndPutsTheTerminalBack) {
  PtyHarness child(terminal_host(ready_then_key));
  ASSERT_TRUE(started_and_ready(child));
  child.signal_host(SIGTERM);
  EXPECT_EQ(child.exit_code(), 128 + SIGTERM);
  EXPECT_TRUE(child.settings_as_before());
  EXPECT_NE(child.output().find("\x1b[?25h", child.searched()), std::string::npos);
}

TEST(TerminalHost, AWaitThatIsAlreadyOverStillReadsKeys) {
  // A program that polls the keyboard between zero-length waits, as one polls interrupt 16h function 01h.
  PtyHarness child(terminal_host([](pc::Machine& machine) {
    machine.screen.set_cell(0, 0, {'R', 0x07});
    for (;;) {
      machine.clock().wait_until(machine.now());
      if (const auto key = machine.keyboard.pop()) return static_cast<int>(key->character);
    }
  }));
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
    PtyHarness child(terminal_host(ready_then_key));
    ASSERT_TRUE(started_and_ready(child));
    child.send(std::string(1, key));
    EXPECT_EQ(child.exit_code(), key);
  }
}

TEST(TerminalHost, EachEndingSignalEndsTheRunWith128PlusIt) {
  for (const int signal_number : {SIGINT, SIGHUP, SIGQUIT}) {
    PtyHarness child(terminal_host(ready_then_key));
    ASSERT_TRUE(started_and_ready(child));
    child.signal_host(signal_number);
    EXPECT_EQ(child.exit_code(), 128 + signal_number);
    EXPECT_TRUE(child.settings_as_before());
  }
}

TEST(TerminalHost, AFatalSignalPutsTheTerminalBackBeforeItGoesOn) {
  PtyHarness child(terminal_host([](pc::Machine& machine) {
    ready_then_key(machine);
    std::abort();
    return 0;
  }));
  ASSERT_TRUE(started_and_ready(child));
  child.send("a");
  EXPECT_EQ(child.exit_code(), 128 + SIGABRT);
  EXPECT_TRUE(child.settings_as_before());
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
    // The address comes through a volatile so that the compiler sees only a store, not a known bad one.
    volatile std::uintptr_t address = 8;
    *reinterpret_cast<volatile int*>(address) = 1;
    return 0;
  };
  for (const host::Program& program : {sent, real}) {
    PtyHarness child(terminal_host(program));
    ASSERT_TRUE(started_and_ready(child));
    child.send("a");
    const int code = child.exit_code();
    EXPECT_NE(code, 0);
    EXPECT_NE(code, -1);
    EXPECT_TRUE(child.settings_as_before());
  }
}

TEST(TerminalHost, ASuspendPutsTheTerminalBackAndTheResumeRedraws) {
  PtyHarness child(terminal_host(ready_then_key));
  ASSERT_TRUE(started_and_ready(child));
  child.signal_host(SIGTSTP);
  ASSERT_TRUE(child.wait_stopped());
  EXPECT_TRUE(child.settings_as_before());
  child.fg();
  ASSERT_TRUE(child.read_until("\x1b[2J"));  // drawn whole again
  ASSERT_TRUE(child.read_until("READY"));
  EXPECT_FALSE(child.settings_as_before());
  child.send("z");
  EXPECT_EQ(child.exit_code(), 'z');
  EXPECT_TRUE(child.settings_as_before());
}

TEST(TerminalHost, EveryKittyKeyboardPushIsPoppedAcrossASuspend) {
  // kitty's keyboard modes are a stack: a push that no pop matches leaves the shell with CSI u keys.
  PtyHarness child(terminal_host(ready_then_key));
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
  PtyHarness child(terminal_host(ready_then_two_keys), sized(60, 20));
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
  PtyHarness child(terminal_host(ready_then_key), sized(60, 20));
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

// The host without a terminal (standard input /dev/null, stderr a pipe): what ends, with which message.
struct WithoutTerminal {
  const char* what;
  host::Program program;
  int exit_code;
  bool says_why;
};

TEST(TerminalHost, WithoutATerminalOnlyAProgramThatNeedsOneEndsWithCode2) {
  const WithoutTerminal cases[] = {
      {"prints only",
       [](pc::Machine& machine) {
         machine.dos_print("text\r\n$");
         return 5;
       },
       5, false},
      {"waits without drawing",
       [](pc::Machine& machine) {
         machine.clock().wait_until(machine.now() + std::chrono::milliseconds(1));
         return 0;
       },
       0, false},
      {"draws, then waits",
       [](pc::Machine& machine) {
         machine.screen.set_cell(0, 0, {'X', 0x07});
         machine.clock().wait_until(machine.now() + std::chrono::milliseconds(1));
         return 0;
       },
       2, true},
      {"draws and ends", draws_then_ends, 2, true},
      {"sets a mode and ends",
       [](pc::Machine& machine) {
         machine.set_video_mode(3);
         return 0;
       },
       2, true},
      {"waits for a key", ready_then_key, 2, true},
  };
  for (const WithoutTerminal& c : cases) {
    SCOPED_TRACE(c.what);
    int err[2];
    ASSERT_EQ(pipe(err), 0);
    const pid_t pid = fork();
    if (pid == 0) {
      const int null = open("/dev/null", O_RDWR);
      dup2(null, STDIN_FILENO);
      dup2(err[1], STDERR_FILENO);
      host::TerminalHost terminal{host::Settings{}, "named"};
      _exit(terminal.run(c.program));
    }
    close(err[1]);
    std::string said;
    char buffer[256];
    for (ssize_t n; (n = read(err[0], buffer, sizeof buffer)) > 0;)
      said.append(buffer, static_cast<std::size_t>(n));
    close(err[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.exit_code);
    if (c.says_why) {
      EXPECT_TRUE(said.starts_with("named: standard input and output must be a terminal")) << said;
    } else {
      EXPECT_EQ(said, "");
    }
  }
}

constexpr std::string_view kitty_flags = "\x1b[?0u";

// The host has started and had its questions answered as kitty answers them (keyboard flags, then
// DA1), and the program says READY.
bool started_and_ready_with_kitty(PtyHarness& child) {
  if (!child.started() || !child.read_until("\x1b[c")) return false;
  child.send(kitty_flags);
  child.send(device_attributes);
  return child.read_until("READY");
}

TEST(TerminalHost, EveryModeIsSwitchedOffOnceForEachTimeItWasSwitchedOn) {
  // Two stops with fg, and stray SIGCONTs that followed no stop of the program's own: kitty's modes
  // are a stack, so a push without its pop leaves the shell with CSI u keys.
  PtyHarness child(terminal_host(ready_then_key));
  ASSERT_TRUE(started_and_ready_with_kitty(child));
  for (int stop = 0; stop < 2; ++stop) {
    child.signal_host(SIGTSTP);
    ASSERT_TRUE(child.wait_stopped());
    EXPECT_TRUE(child.settings_as_before());
    child.fg();
    ASSERT_TRUE(child.read_until("READY"));
  }
  for (int stray = 0; stray < 3; ++stray) {
    child.signal_host(SIGCONT);
    ASSERT_TRUE(child.read_until("READY"));  // drawn again: the shell may have drawn meanwhile
  }
  EXPECT_FALSE(child.settings_as_before());
  child.send("m");
  EXPECT_EQ(child.exit_code(), 'm');
  EXPECT_TRUE(child.settings_as_before());
  const std::string& out = child.output();
  EXPECT_EQ(mode_pairs(out, "\x1b[>1u", "\x1b[<u"), 3);
  EXPECT_EQ(mode_pairs(out, "\x1b[?2004h", "\x1b[?2004l"), 3);
}

TEST(TerminalHost, BgAfterAStopLeavesTheTerminalToTheShellUntilFg) {
  PtyHarness child(terminal_host(ready_then_key));
  ASSERT_TRUE(started_and_ready_with_kitty(child));
  child.signal_host(SIGTSTP);
  ASSERT_TRUE(child.wait_stopped());
  child.read_pending();
  const std::size_t stopped_at = child.output().size();
  child.bg();
  child.fg();
  ASSERT_TRUE(child.read_until("READY"));
  // Taken again only once in the foreground: the modes first, then the screen drawn whole.
  EXPECT_TRUE(std::string_view(child.output()).substr(stopped_at).starts_with("\x1b[?2004h\x1b[>1u"));
  child.send("b");
  EXPECT_EQ(child.exit_code(), 'b');
  EXPECT_TRUE(child.settings_as_before());
  EXPECT_EQ(mode_pairs(child.output(), "\x1b[>1u", "\x1b[<u"), 2);
}

TEST(TerminalHost, AJobStartedInTheBackgroundTouchesNothingUntilFg) {
  PtyOptions options;
  options.launch = Launch::background;
  PtyHarness child(terminal_host(ready_then_key), options);
  ASSERT_TRUE(child.started());
  ASSERT_TRUE(child.wait_for_handlers());
  child.bg();
  child.fg();
  ASSERT_TRUE(started_and_ready(child));
  EXPECT_TRUE(child.output().starts_with("\x1b[?u"));  // the questions, once it is in the foreground
  child.send("g");
  EXPECT_EQ(child.exit_code(), 'g');
  EXPECT_TRUE(child.settings_as_before());
}

enum class JobState { started_in_background, stopped_then_bg, stopped };

TEST(TerminalHost, ATerminalThatGoesAwayWhileTheJobWaitsInTheBackgroundEndsItAsAHangUp) {
  PtyOptions options;
  options.launch = Launch::background;
  PtyHarness child(terminal_host(ready_then_key), options);
  ASSERT_TRUE(child.started());
  ASSERT_TRUE(child.wait_for_handlers());
  child.hang_up();
  EXPECT_EQ(child.exit_code(), 128 + SIGHUP);
}

TEST(TerminalHost, KillOfABackgroundOrStoppedJobEndsItAtOnceAndLeavesTheShellsModes) {
  // dash's kill sends SIGTERM alone; bash's sends SIGCONT after it, which a stopped job needs: the
  // kernel holds every signal but SIGKILL for a stopped process until it is continued.
  struct KillCase {
    JobState state;
    bool as_bash;
  };
  const KillCase cases[] = {{JobState::started_in_background, false},
                            {JobState::started_in_background, true},
                            {JobState::stopped_then_bg, false},
                            {JobState::stopped_then_bg, true},
                            {JobState::stopped, true}};
  for (const KillCase& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.state)) + (c.as_bash ? " bash" : " dash"));
    PtyOptions options;
    options.launch = c.state == JobState::started_in_background ? Launch::background : Launch::foreground;
    PtyHarness child(terminal_host(ready_then_key), options);
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.wait_for_handlers());
    if (c.state != JobState::started_in_background) {
      ASSERT_TRUE(started_and_ready(child));
      child.signal_host(SIGTSTP);
      ASSERT_TRUE(child.wait_stopped());
      if (c.state == JobState::stopped_then_bg) child.bg();
    }
    child.read_pending();
    const std::size_t before_kill = child.output().size();
    if (c.as_bash)
      child.kill_as_bash();
    else
      child.kill_as_dash();
    EXPECT_EQ(child.exit_code(), 128 + SIGTERM);
    EXPECT_EQ(child.output().substr(before_kill), "");
    EXPECT_TRUE(child.settings_as_before());
  }
}

TEST(TerminalHost, AKillThatWaitsForTheContinueEndsTheJobWithoutDrawing) {
  PtyHarness child(terminal_host(ready_then_key));
  ASSERT_TRUE(started_and_ready(child));
  child.signal_host(SIGTSTP);
  ASSERT_TRUE(child.wait_stopped());
  child.read_pending();
  const std::size_t stopped_at = child.output().size();
  child.kill_as_dash();
  child.fg();
  EXPECT_EQ(child.exit_code(), 128 + SIGTERM);
  EXPECT_EQ(child.output().substr(stopped_at), "");
  EXPECT_TRUE(child.settings_as_before());
}

// Shows READY, then GOT after the first key; ends with the character of the second.
int ready_got_key(pc::Machine& machine) {
  ready_then_key(machine);
  machine.screen.set_cell(10, 3, {'G', 0x1E});
  machine.screen.set_cell(11, 3, {'O', 0x1E});
  machine.screen.set_cell(12, 3, {'T', 0x1E});
  machine.clock().wait_for_key();
  return machine.keyboard.pop()->character;
}

TEST(TerminalHost, AStopTheKernelWouldRefuseLeavesTheProgramDrawnAndInRawMode) {
  // No shell above the process group could continue it: the kernel drops the stop.
  PtyOptions options;
  options.launch = Launch::orphaned;
  PtyHarness child(terminal_host(ready_got_key), options);
  ASSERT_TRUE(started_and_ready(child));
  child.signal_host(SIGTSTP);
  child.send("a");
  ASSERT_TRUE(child.read_until("GOT"));  // the key came as a key, after the stop was dealt with
  EXPECT_FALSE(child.settings_as_before());
  const std::string after_stop = child.output().substr(child.output().find("READY"));
  EXPECT_EQ(after_stop.find("\x1b[?2004l"), std::string::npos);
  EXPECT_EQ(after_stop.find("\x1b[2J"), std::string::npos);  // nothing to draw again
  child.send("q");
  EXPECT_EQ(child.exit_code(), 'q');
  EXPECT_TRUE(child.settings_as_before());
}

TEST(TerminalHost, TheFirstFrameIsTheProgramsScreen) {
  // Drawn as soon as the answers are in and the program waits, not a blank frame first and the
  // program's a frame interval later.
  PtyHarness child(terminal_host(ready_then_key));
  ASSERT_TRUE(started_and_ready(child));
  const std::string& out = child.output();
  const std::size_t first_frame = out.find("\x1b[?2026h");
  ASSERT_NE(first_frame, std::string::npos);
  EXPECT_LT(out.find("READY"), out.find("\x1b[?2026l", first_frame));
  child.send("q");
  EXPECT_EQ(child.exit_code(), 'q');
}

TEST(TerminalHost, AProgramThatDrawsNothingLeavesTheTerminalsScreenAsItWas) {
  // Not even the start-up questions go out: the terminal is never taken.
  PtyHarness untouched(terminal_host(ends_without_drawing));
  ASSERT_TRUE(untouched.started());
  EXPECT_EQ(untouched.exit_code(), 7);
  EXPECT_EQ(untouched.output(), "");

  // A screen drawn without a wait is taken at the end, and stays.
  PtyHarness drawn(terminal_host(draws_then_ends));
  ASSERT_TRUE(drawn.started() && drawn.read_until("\x1b[c"));
  drawn.send(device_attributes);
  EXPECT_EQ(drawn.exit_code(), 0);
  EXPECT_NE(drawn.output().find("LEFT BEHIND"), std::string::npos);
}

struct ColourCase {
  const char* what;
  Environment environment;
  host::ColourSetting setting;
  bool asks;                    // whether the terminal is asked (DECRQSS)
  std::string_view answer;      // what it answers, before DA1
  std::string_view background;  // how the program's blue background comes out
};

TEST(TerminalHost, TheColourDepthIsAskedWhereNothingElseTellsIt) {
  // The blue background of VGA colour 1 (0, 0, 170): exactly in 24-bit colour; the nearest of xterm's
  // cube (0, 0, 175) in 256; ANSI blue in 16.
  const std::string_view direct = ";48;2;0;0;170m";
  const std::string_view indexed_256 = ";48;5;19m";
  const std::string_view indexed_16 = ";44m";
  const ColourCase cases[] = {
      {"xterm under TERM=xterm keeps the RGB colour",
       {{"TERM", "xterm"}},
       host::ColourSetting::ask,
       true,
       "\x1bP1$r0;48:2::1:2:3m\x1b\\",
       direct},
      {"an answer with semicolons",
       {{"TERM", "xterm"}},
       host::ColourSetting::ask,
       true,
       "\x1bP1$r48;2;1;2;3m\x1b\\",
       direct},
      {"a terminal that rounds the colour to its palette",
       {{"TERM", "xterm"}},
       host::ColourSetting::ask,
       true,
       "\x1bP1$r0;48;5;16m\x1b\\",
       indexed_16},
      {"a terminal that refuses the question",
       {{"TERM", "xterm-256color"}},
       host::ColourSetting::ask,
       true,
       "\x1bP0$r\x1b\\",
       indexed_256},
      {"a terminal that does not answer",
       {{"TERM", "xterm"}},
       host::ColourSetting::ask,
       true,
       "",
       indexed_16},
      {"the Linux console prints a DCS as text",
       {{"TERM", "linux"}},
       host::ColourSetting::ask,
       false,
       "",
       indexed_16},
      {"COLORTERM says so",
       {{"TERM", "xterm"}, {"COLORTERM", "truecolor"}},
       host::ColourSetting::ask,
       false,
       "",
       direct},
      {"the setting forces 256",
       {{"TERM", "xterm"}},
       host::ColourSetting::indexed_256,
       false,
       "",
       indexed_256},
      {"the setting forces 16 over COLORTERM",
       {{"TERM", "xterm"}, {"COLORTERM", "truecolor"}},
       host::ColourSetting::indexed_16,
       false,
       "",
       indexed_16},
      {"the setting forces 24-bit", {{"TERM", "xterm"}}, host::ColourSetting::direct, false, "", direct},
  };
  for (const ColourCase& c : cases) {
    SCOPED_TRACE(c.what);
    host::Settings settings;
    settings.colours = c.setting;
    PtyOptions options;
    options.environment = c.environment;
    PtyHarness child(terminal_host(ready_then_key, settings), options);
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.read_until("\x1b[c"));
    const std::string questions = child.output();
    EXPECT_EQ(questions.find("\x1bP$qm\x1b\\") != std::string::npos, c.asks) << questions;
    child.send(c.answer);
    child.send(device_attributes);
    ASSERT_TRUE(child.read_until("READY"));
    child.send("k");  // the answer typed no keys: this is the first
    EXPECT_EQ(child.exit_code(), 'k');
    EXPECT_NE(child.output().find(c.background), std::string::npos) << child.output();
  }
}

TEST(TerminalHost, NoColorRunsTheMachineInTheMonochromeMode) {
  for (const bool no_color : {false, true}) {
    host::Settings settings;
    settings.no_color = no_color;
    // The host's own mode is no use of the display: the terminal is not taken for it.
    PtyHarness child(terminal_host(
        [](pc::Machine& machine) { return static_cast<int>(machine.screen.video_mode); }, settings));
    ASSERT_TRUE(child.started());
    EXPECT_EQ(child.exit_code(), no_color ? 7 : 3);
    EXPECT_EQ(child.output(), "");
  }
}

TEST(TerminalHost, ATerminalThatCannotPlaceItsCursorIsLeftAlone) {
  // TERM=dumb, and an entry of our own without cup, compiled by tic.
  const std::string directory = testing::TempDir() + "terminfo-" + std::to_string(getpid());
  const std::string source = directory + ".src";
  {
    std::FILE* file = std::fopen(source.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("pranks-nocup|a printing terminal,\n\tam, cols#80, bel=^G, cr=\\r, cud1=\\n,\n", file);
    std::fclose(file);
  }
  if (std::system(("tic -o '" + directory + "' '" + source + "' 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "tic cannot compile a terminfo entry here";
  for (const char* term : {"dumb", "pranks-nocup"}) {
    SCOPED_TRACE(term);
    PtyOptions options;
    options.environment = {{"TERM", term}, {"TERMINFO", directory}};
    PtyHarness child(terminal_host(ready_then_key), options);
    ASSERT_TRUE(child.started());
    EXPECT_EQ(child.exit_code(), 2);
    EXPECT_EQ(child.output(), "");
    EXPECT_TRUE(child.settings_as_before());
  }
}

TEST(TerminalHost, ASizeTheUserGaveByHandStaysAtTheEnd) {
  struct SizeCase {
    const char* what;
    bool terminal_takes_the_size;
  };
  for (const SizeCase& c : {SizeCase{"the terminal grew, then the user resized it", true},
                            SizeCase{"the terminal refused, the user enlarged it", false}}) {
    SCOPED_TRACE(c.what);
    PtyHarness child(terminal_host(ready_then_key), sized(60, 20));
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.read_until("\x1b[c"));
    child.send(device_attributes);
    ASSERT_TRUE(child.read_until("\x1b[8;25;80t"));
    if (c.terminal_takes_the_size) {
      child.resize(80, 25);
      ASSERT_TRUE(child.read_until("READY"));
    }
    child.resize(100, 30);
    ASSERT_TRUE(child.read_until("READY"));
    child.send("q");
    EXPECT_EQ(child.exit_code(), 'q');
    EXPECT_EQ(child.output().find("\x1b[8;", child.searched()), std::string::npos);
  }
}

TEST(TerminalHost, TheSizeMessageFitsATenByFiveTerminal) {
  PtyHarness child(terminal_host(ready_then_key), sized(10, 5));
  ASSERT_TRUE(child.started());
  ASSERT_TRUE(child.read_until("\x1b[c"));
  child.send(device_attributes);
  ASSERT_TRUE(child.read_until("\x1b[?2026h"));
  ASSERT_TRUE(child.read_until("\x1b[?2026l"));
  EXPECT_EQ(child.terminal().scrolled(), 0);
  std::string shown;
  for (int row = 0; row < 5; ++row) {
    std::string line = child.terminal().row_ascii(row);
    line.erase(line.find_last_not_of(' ') + 1);
    if (!line.empty()) shown += (shown.empty() ? "" : " ") + line;
  }
  EXPECT_NE(shown.find("80 x 25"), std::string::npos) << shown;
  EXPECT_NE(shown.find("10 x 5"), std::string::npos) << shown;
  child.signal_host(SIGTERM);
  EXPECT_EQ(child.exit_code(), 128 + SIGTERM);
}

TEST(TerminalHost, TheFarewellFollowsATerminalTooSmallForTheLastScreen) {
  // The last screen could not be shown: its text comes after the terminal is back, down to the
  // cursor's row (READY at column 11 of row 3, the cursor on row 5), and the shell below it.
  PtyHarness child(terminal_host(ready_then_key), sized(60, 20));
  ASSERT_TRUE(child.started());
  ASSERT_TRUE(child.read_until("\x1b[c"));
  child.send(device_attributes);
  ASSERT_TRUE(child.read_until("60 x 20"));
  child.send("q");
  EXPECT_EQ(child.exit_code(), 'q');
  EXPECT_TRUE(child.settings_as_before());
  const std::string& out = child.output();
  const std::size_t back = out.rfind("\x1b[?2004l");
  ASSERT_NE(back, std::string::npos);
  EXPECT_TRUE(out.ends_with("\r\n\r\n          READY\r\n\r\n\r\n")) << out.substr(back);
}

}  // namespace

namespace graphics {

// Mode 13h filled with DAC colour 4, the VGA's red (AAh, 0, 0), until a key; then text mode with BACK
// until a second key, whose character is the exit code.
int red_picture_then_text(pc::Machine& machine) {
  machine.set_video_mode(0x13);
  for (std::uint16_t offset = 0; offset < 320 * 200; ++offset) machine.write_memory({0xA000, offset}, 4);
  machine.clock().wait_for_key();
  const int first = machine.keyboard.pop()->character;
  machine.set_video_mode(3);
  constexpr std::string_view text = "BACK";
  for (std::size_t i = 0; i < text.size(); ++i)
    machine.screen.set_cell(static_cast<int>(i), 0, {static_cast<std::uint8_t>(text[i]), 0x07});
  machine.clock().wait_for_key();
  return first;
}

// What each way of showing pixels starts its picture with: chafa's sixel introducer (DCS P1=0 P2=1 P3=0
// q) and raster attributes, kitty's transmit-and-place, iTerm's file; symbols start with none of them.
constexpr std::string_view sixel_start = "\x1bP0;1;0q\"1;1;";
constexpr std::string_view kitty_start = "\x1b_Ga=T,f=24,";
constexpr std::string_view iterm_start = "\x1b]1337;File=";

struct AnswerCase {
  const char* what;
  Environment environment;
  host::GraphicsSetting setting;
  std::string_view answers;  // everything the terminal answers, DA1 last
  std::string_view shows;    // how the picture starts; "" for symbols
};

TEST(TerminalHost, InsideAMultiplexerNoStringGoesOutAndOutsideTheQuestionsAskAll) {
  // tmux takes an APC string for the pane's title and drops a DCS; screen takes an APC for its status
  // line and hands a DCS on to the terminal outside.
  const struct {
    const char* what;
    Environment environment;
    bool strings;
  } cases[] = {
      {"tmux", {{"TMUX", "/tmp/tmux-0/default,1,0"}, {"STY", std::nullopt}}, false},
      {"screen", {{"STY", "1234.pts-0.host"}, {"TMUX", std::nullopt}}, false},
      {"screen's TERM", {{"TERM", "screen-256color"}, {"TMUX", std::nullopt}, {"STY", std::nullopt}}, false},
      {"tmux's TERM", {{"TERM", "tmux-256color"}, {"TMUX", std::nullopt}, {"STY", std::nullopt}}, false},
      {"xterm", {{"TMUX", std::nullopt}, {"STY", std::nullopt}, {"COLORTERM", std::nullopt}}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PtyOptions options;
    options.environment = c.environment;
    PtyHarness child(terminal_host(red_picture_then_text), options);
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.read_until("\x1b[c"));
    const std::string questions = child.output();
    EXPECT_EQ(questions.find("\x1b_") != std::string::npos, c.strings);
    EXPECT_EQ(questions.find("\x1bP") != std::string::npos, c.strings);  // DECRQSS of the colour probe
    // No title, no clipboard: OSC never goes out.
    EXPECT_EQ(questions.find("\x1b]"), std::string::npos);
    // The largest sixel is asked everywhere: a private CSI S, which no terminal takes for a scroll.
    EXPECT_NE(questions.find(host::control::query_sixel_limit), std::string::npos);
    child.send("\x1b[?62;22c");
    child.send("p");
    ASSERT_TRUE(child.read_until("BACK"));
    child.send("q");
    EXPECT_EQ(child.exit_code(), 'p');
  }
}

TEST(TerminalHost, TheTerminalsAnswersChooseHowAPictureShows) {
  const AnswerCase cases[] = {
      {"kitty answers OK and tells its cells",
       {},
       host::GraphicsSetting::ask,
       "\x1b[?0u\x1b_Gi=31;OK\x1b\\\x1b[6;20;10t\x1b[4;500;800t\x1b[?62;22c",
       kitty_start},
      {"a kitty error", {}, host::GraphicsSetting::ask, "\x1b_Gi=31;ENOTSUPPORTED:no\x1b\\\x1b[?62;22c", ""},
      {"an OK for another image is none of ours",
       {},
       host::GraphicsSetting::ask,
       "\x1b_Gi=7;OK\x1b\\\x1b[?62;22c",
       ""},
      {"sixel in DA1: 640 x 480 in cells of 10 x 20",
       {},
       host::GraphicsSetting::ask,
       "\x1b[6;20;10t\x1b[?63;1;4;22c",
       "\x1bP0;1;0q\"1;1;640;480"},
      // 24 rows of 40 pixels would be 1280 x 960; within xterm's 1000 x 1000, 50 x 19 cells of 20 x 40:
      // 1000 x 760.
      {"the text area in pixels where the cell size is not told: 1600 x 1000 on 80 x 25",
       {},
       host::GraphicsSetting::ask,
       "\x1b[4;1000;1600t\x1b[?62;4c",
       "\x1bP0;1;0q\"1;1;1000;760"},
      {"silence but DA1", {}, host::GraphicsSetting::ask, "\x1b[?62;22c", ""},
      {"tmux answers for itself: no kitty inside it",
       {{"TMUX", "/tmp/tmux-0/default,1,0"}},
       host::GraphicsSetting::ask,
       "\x1b_Gi=31;OK\x1b\\\x1b[?62;22c",
       ""},
      {"tmux that passes sixel says so",
       {{"TMUX", "/tmp/tmux-0/default,1,0"}},
       host::GraphicsSetting::ask,
       "\x1b[?62;4;22c",
       sixel_start},
      {"the setting forces iTerm's images", {}, host::GraphicsSetting::iterm, "\x1b[?62;22c", iterm_start},
      {"the setting forces symbols over kitty's OK",
       {},
       host::GraphicsSetting::symbols,
       "\x1b_Gi=31;OK\x1b\\\x1b[?62;22c",
       ""},
  };
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(c.what);
    host::Settings settings;
    settings.graphics = c.setting;
    PtyOptions options;
    options.environment = c.environment;
    PtyHarness child(terminal_host(red_picture_then_text, settings), options);
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.read_until("\x1b[c"));
    child.send(c.answers);
    // The picture comes at the key wait; symbols paint the red as a background (the nearest of the
    // 240 fixed colours of 256 to AAh, 0, 0 is 124: AFh, 0, 0).
    ASSERT_TRUE(child.read_until(c.shows.empty() ? std::string_view("48;5;124m") : c.shows));
    const std::string picture = child.output().substr(child.output().find("\x1b[c"));
    if (c.shows.empty()) {
      for (const std::string_view image : {sixel_start, kitty_start, iterm_start})
        EXPECT_EQ(picture.find(image), std::string::npos);
    }
    child.send("p");  // the answers typed no keys: this is the first
    ASSERT_TRUE(child.read_until("BACK"));
    child.send("q");
    EXPECT_EQ(child.exit_code(), 'p');
  }
}

TEST(TerminalHost, PixelQuestionsGoOnlyWhereTheyCanBeParsedAndAreWanted) {
  struct QuestionCase {
    const char* what;
    Environment environment;
    host::GraphicsSetting setting;
    bool kitty_query;
    bool cell_size;
  };
  const QuestionCase cases[] = {
      {"asked", {}, host::GraphicsSetting::ask, true, true},
      {"the Linux console prints APC as text", {{"TERM", "linux"}}, host::GraphicsSetting::ask, false, true},
      {"a forced protocol still needs the cell size", {}, host::GraphicsSetting::sixel, false, true},
      {"stand-ins need no pixels", {}, host::GraphicsSetting::stand_ins, false, false},
  };
  for (const QuestionCase& c : cases) {
    SCOPED_TRACE(c.what);
    host::Settings settings;
    settings.graphics = c.setting;
    PtyOptions options;
    options.environment = c.environment;
    PtyHarness child(terminal_host(ready_then_key, settings), options);
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.read_until("\x1b[c"));
    const std::string questions = child.output();
    EXPECT_EQ(questions.find("\x1b_Ga=q,") != std::string::npos, c.kitty_query) << questions;
    EXPECT_EQ(questions.find("\x1b[16t") != std::string::npos, c.cell_size) << questions;
    // DA1 is the last question, so that its answer ends the round trip.
    EXPECT_TRUE(questions.ends_with("\x1b[c"));
    child.send(device_attributes);
    ASSERT_TRUE(child.read_until("READY"));
    child.send("k");
    EXPECT_EQ(child.exit_code(), 'k');
  }
}

TEST(TerminalHost, APictureIsScaledToTheCellsAndTakenAwayForTheTextAgain) {
  // Cells of 10 x 20 on 80 x 25: 24 rows (the last is kept free) of 20 pixels are 480, so the 4:3
  // picture is 640 x 480, 64 columns centred from column 9.
  PtyHarness child(terminal_host(red_picture_then_text));
  ASSERT_TRUE(child.started());
  ASSERT_TRUE(child.read_until("\x1b[c"));
  child.send("\x1b_Gi=31;OK\x1b\\\x1b[6;20;10t\x1b[?62;22c");
  // kitty scales the adapter's 320 x 200 to the cells itself.
  ASSERT_TRUE(child.read_until("\x1b[1;9H\x1b_Ga=T,f=24,o=z,s=320,v=200,c=64,r=24,"));
  child.send("p");
  ASSERT_TRUE(child.read_until("BACK"));
  const std::string out = child.output();
  const std::size_t image = out.find("\x1b_Ga=T,");
  const std::size_t deleted = out.find("\x1b_Ga=d,d=A\x1b\\", image);
  EXPECT_NE(deleted, std::string::npos);
  EXPECT_LT(deleted, out.find("BACK"));
  child.send("q");
  EXPECT_EQ(child.exit_code(), 'p');
}

// Red, then after a short delay green, until a key.
int red_then_green(pc::Machine& machine) {
  machine.set_video_mode(0x13);
  for (const std::uint8_t colour : {std::uint8_t{4}, std::uint8_t{2}}) {
    for (std::uint16_t offset = 0; offset < 320 * 200; ++offset)
      machine.write_memory({0xA000, offset}, colour);
    machine.clock().wait_until(machine.now() + std::chrono::milliseconds(30));
  }
  machine.clock().wait_for_key();
  return machine.keyboard.pop()->character;
}

TEST(TerminalHost, EveryEndingSignalTakesThePictureAwayBeforeTheTerminalGoesBack) {
  const struct {
    int signal_number;
    const char* answers;  // the terminal's answers: kitty's graphics, or sixel by DA1
    std::string_view image;
    std::string_view taken_away;
  } cases[] = {
      {SIGTERM, "\x1b_Gi=31;OK\x1b\\\x1b[6;20;10t\x1b[?62;22c", "\x1b_Ga=T,", "\x1b_Ga=d,d=A\x1b\\"},
      {SIGINT, "\x1b[6;20;10t\x1b[?62;4;22c", "\x1bP", "\x1b[2J"},
      {SIGHUP, "\x1b[6;20;10t\x1b[?62;4;22c", "\x1bP", "\x1b[2J"},
  };
  for (const auto& end : cases) {
    SCOPED_TRACE(end.signal_number);
    PtyHarness child(terminal_host(red_picture_then_text));
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.read_until("\x1b[c"));
    child.send(end.answers);
    ASSERT_TRUE(child.read_until(end.image));
    child.signal_host(end.signal_number);
    EXPECT_EQ(child.exit_code(), 128 + end.signal_number);
    const std::string& out = child.output();
    const std::size_t image = out.rfind(end.image);
    const std::size_t taken_away = out.find(end.taken_away, image);
    EXPECT_NE(taken_away, std::string::npos);
    // The modes go off after it, and nothing of the picture comes again.
    EXPECT_LT(taken_away, out.rfind("\x1b[?25h"));
    EXPECT_TRUE(child.settings_as_before());
  }
}

TEST(TerminalHost, ThePictureIsDrawnAgainWhenTheAdaptersMemoryOrTheTerminalsSizeChanges) {
  PtyHarness child(terminal_host(red_then_green));
  ASSERT_TRUE(child.started());
  ASSERT_TRUE(child.read_until("\x1b[c"));
  child.send("\x1b[?62;22c");
  // As symbols in 256 colours: VGA red (AAh, 0, 0) as 124, green (0, AAh, 0) as 34.
  ASSERT_TRUE(child.read_until("48;5;124m"));
  ASSERT_TRUE(child.read_until("48;5;34m"));
  // Cells twice as tall as wide on 100 x 30: 30 rows, 80 columns from column 10 (1-based 11).
  child.resize(100, 30);
  ASSERT_TRUE(child.read_until("\x1b[1;11H"));
  ASSERT_TRUE(child.read_until("\x1b[30;11H"));
  child.send("g");
  EXPECT_EQ(child.exit_code(), 'g');
}

}  // namespace graphics
