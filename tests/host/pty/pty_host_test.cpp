// The pty host end to end, on the pty harness: the test plays the user's terminal (its output runs on
// the reference terminal, libvterm), a stand-in shell runs the host as its foreground job, and the host
// runs a real shell (/bin/sh) under it. Every wait is for something on the screen or for the host's end,
// each bounded; none sleeps.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/host/tty/image_decoders.h"
#include "tests/host/tty/pty_harness.h"
#include "tests/host/tty/reference_terminal.h"

namespace {

using tty_test::Environment;
using tty_test::PtyHarness;
using tty_test::PtyOptions;
using tty_test::ReferenceTerminal;
using tty_test::rgb;
using tty_test::ShownColour;

tty_test::HostUnderTest pty_host() {
  return tty_test::pty_host_runner(PTY_HOST_RUNNER);
}

// The host as the foreground job, on a terminal of `columns` x `rows`, with `environment` over its own.
PtyOptions on_terminal(Environment environment = {}, unsigned short columns = 80, unsigned short rows = 25) {
  PtyOptions options;
  options.columns = columns;
  options.rows = rows;
  options.environment = std::move(environment);
  return options;
}

bool has_cell(const ReferenceTerminal& t, char32_t c, ShownColour foreground) {
  for (int row = 0; row < 25; ++row)
    for (int column = 0; column < 80; ++column) {
      const auto cell = t.cell(column, row);
      if (cell.text == std::u32string(1, c) && cell.foreground == foreground) return true;
    }
  return false;
}

TEST(PtyHost, TheBannerThenTheShellWhoseOutputArrivesExactly) {
  PtyHarness run(pty_host());
  ASSERT_TRUE(run.wait_for([](const ReferenceTerminal& t) { return t.row_ascii(1).starts_with("$ "); }))
      << run.terminal().row_ascii(0) << '|' << run.terminal().row_ascii(1) << '|' << run.errors();
  EXPECT_TRUE(run.terminal().row_ascii(0).starts_with("RESIDENT READY"));
  EXPECT_EQ(run.terminal().cell(0, 0).foreground, rgb(0xFFFF55));  // attribute 1Eh
  EXPECT_EQ(run.terminal().cell(0, 0).background, rgb(0x0000AA));
  run.send("echo pr$((6*7))nks\r");
  EXPECT_TRUE(run.wait_for_text("pr42nks"));
  run.send("printf '\\033[38;2;1;2;3mX\\033[0m\\n'\r");
  EXPECT_TRUE(run.wait_for([](const ReferenceTerminal& t) { return has_cell(t, U'X', rgb(0x010203)); }));
  run.send("exit 3\r");
  EXPECT_EQ(run.exit_code(), 3);
  EXPECT_TRUE(run.settings_as_before());
  EXPECT_TRUE(run.terminal().cursor_visible());
}

TEST(PtyHost, AProgramThatEndsWithoutDrawingTakesNeitherTheTerminalNorAShell) {
  PtyHarness refused(pty_host(), on_terminal({{"PTY_TEST_REFUSE", "1"}}));
  ASSERT_TRUE(refused.started());
  EXPECT_EQ(refused.exit_code(), 3);
  // Not a question, not a mode: the terminal gets nothing.
  EXPECT_EQ(refused.output(), "") << refused.output();
  EXPECT_TRUE(refused.settings_as_before());

  // A key wait is refused at once, without a shell started for it.
  PtyHarness waits(pty_host(), on_terminal({{"PTY_TEST_KEY", "1"}}));
  ASSERT_TRUE(waits.started());
  EXPECT_EQ(waits.exit_code(), 2);
  EXPECT_EQ(waits.output().find('\x1b'), std::string::npos) << waits.output();
  EXPECT_NE(waits.errors().find("resident: the program waits for a key"), std::string::npos)
      << waits.errors();
}

TEST(PtyHost, TheResidentRoutineDrawsOverTheExactBackground) {
  PtyHarness run(pty_host(), on_terminal({{"PTY_TEST_DRAW", "1"}}));
  EXPECT_TRUE(run.wait_for([](const ReferenceTerminal& t) {
    const auto cell = t.cell(5, 0);
    return cell.text == U"◆" && cell.foreground == rgb(0xAA5500) && cell.background == rgb(0x0000AA);
  })) << run.terminal().row_ascii(0);
  EXPECT_EQ(run.terminal().cell(4, 0).text, U"D");
  run.send("exit\r");
  EXPECT_EQ(run.exit_code(), 0);
  // The routine goes with the shell: what stays on the user's terminal is the shell's own screen.
  EXPECT_EQ(run.terminal().cell(5, 0).text, U"E");
  EXPECT_EQ(run.terminal().cell(5, 0).foreground, rgb(0xFFFF55));
}

TEST(PtyHost, AnswersThatComeLateAreNeverTypedIntoTheShell) {
  // Every answer the start-up questions may get, once their time has run out (ssh over a slow link).
  constexpr std::string_view late_answers =
      "\x1b[4;500;800t\x1b[6;20;10t\x1bP1$r48:2::1:2:3m\x1b\\\x1b_Gi=31;OK\x1b\\"
      "\x1b[?2;0;1000;1000S\x1b[>41;379;0c\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c";
  for (const bool in_pieces : {false, true}) {
    SCOPED_TRACE(in_pieces ? "a byte at a time" : "whole");
    PtyHarness run(pty_host());
    ASSERT_TRUE(run.wait_for_text("$ "));
    if (in_pieces) {
      for (const char byte : late_answers) run.send(std::string_view(&byte, 1));
    } else {
      run.send(late_answers);
    }
    run.send("echo typ$((1+1))ed\r");
    ASSERT_TRUE(run.wait_for_text("typ2ed"));
    // The line the shell ran is what the user typed, and nothing else.
    EXPECT_TRUE(run.terminal().row_ascii(1).starts_with("$ echo typ$((1+1))ed"))
        << run.terminal().row_ascii(1);
    EXPECT_EQ(run.terminal().row_with("not found"), -1);
    run.send("exit\r");
    EXPECT_EQ(run.exit_code(), 0);
  }
}

TEST(PtyHost, NothingTheShellPrintsEndsTheRunOrStopsIt) {
  const struct {
    const char* name;
    const char* command;  // for /bin/sh's printf
  } outputs[] = {
      {"17 parameters", "printf '\\033[1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;4702111234474983745m'"},
      {"a plausible SGR of 17", "printf '\\033[38;2;1;2;3;48;2;4;5;6;1;3;4;5;7;9;53m'"},
      {"a C1 character, then a tab stop", "printf '\\302\\204\\033H\\302\\204\\302\\204\\033[3g'"},
      {"REP after a zero-width space", "printf '\\342\\200\\213\\033[b'"},
      {"REP of a huge count", "printf 'x\\033[999999999b'"},
  };
  for (const auto& output : outputs) {
    SCOPED_TRACE(output.name);
    PtyHarness run(pty_host());
    ASSERT_TRUE(run.wait_for_text("$ "));
    run.send(std::string(output.command) + "; printf '\\033[0m\\n'; echo al$((2+3))ive\r");
    EXPECT_TRUE(run.wait_for_text("al5ive"));
    run.send("exit 9\r");
    EXPECT_EQ(run.exit_code(), 9);
    EXPECT_TRUE(run.settings_as_before());
  }
}

TEST(PtyHost, TheShellStartsWithTheUsersTerminalModes) {
  PtyOptions options;
  options.erase = 0x08;  // erase on Ctrl-H, which raw mode would not show
  PtyHarness run(pty_host(), options);
  ASSERT_TRUE(run.wait_for_text("$ "));
  // Cooked, as the user had it (raw mode has none of these), with the user's own erase character.
  run.send("stty -a | tr ' ;' '\\n\\n' | grep -cx -e icanon -e isig -e echo -e '\\^H'\r");
  EXPECT_TRUE(run.wait_for([](const ReferenceTerminal& t) { return t.row_ascii(2).starts_with("4"); }))
      << run.terminal().row_ascii(2);
  run.send("exit\r");
  EXPECT_EQ(run.exit_code(), 0);
}

TEST(PtyHost, TheModesAProgramChoosesForItsInputPassOnAndGoBack) {
  PtyHarness run(pty_host());
  ASSERT_TRUE(run.wait_for_text("$ "));
  run.send("printf '\\033[?2004h\\033[?1h'; echo on$((1+1))\r");
  ASSERT_TRUE(run.wait_for_text("on2"));
  const std::size_t on = run.output().find("\x1b[?1h\x1b[?2004h");
  EXPECT_NE(on, std::string::npos);
  run.send("exit\r");
  EXPECT_EQ(run.exit_code(), 0);
  EXPECT_NE(run.output().find("\x1b[?1l\x1b[?2004l", on), std::string::npos);
}

TEST(PtyHost, EndsWithTheShellsStatus) {
  {
    PtyHarness run(pty_host());
    ASSERT_TRUE(run.wait_for_text("$ "));
    run.send("kill -9 $$\r");
    EXPECT_EQ(run.exit_code(), 128 + 9);
    EXPECT_TRUE(run.settings_as_before());
  }
  {
    PtyHarness run(pty_host());  // the user's terminal hangs up: so does the shell's
    ASSERT_TRUE(run.wait_for_text("$ "));
    run.hang_up();
    EXPECT_EQ(run.exit_code(), 128 + SIGHUP);
  }
}

// The number after `label` on the reference terminal's screen, or -1.
long number_after(const ReferenceTerminal& t, std::string_view label) {
  for (int row = 0; row < 25; ++row) {
    const std::string text = t.row_ascii(row);
    const std::size_t at = text.find(label);
    if (at != std::string::npos) return std::strtol(text.c_str() + at + label.size(), nullptr, 10);
  }
  return -1;
}

bool process_gone(pid_t pid) {
  const auto deadline = std::chrono::steady_clock::now() + tty_test::patience;
  while (std::chrono::steady_clock::now() < deadline) {
    // A process that ended and waits for its parent's wait is gone too: its state in /proc is Z.
    std::FILE* file = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (file == nullptr) return true;
    char line[512] = {};
    const bool read = std::fgets(line, sizeof line, file) != nullptr;
    std::fclose(file);
    const char* after_name = read ? std::strrchr(line, ')') : nullptr;
    if (after_name != nullptr && after_name[1] == ' ' && after_name[2] == 'Z') return true;
    poll(nullptr, 0, 10);  // a moment for the process between looks
  }
  return false;
}

TEST(PtyHost, EveryHangUpEndsTheShellWithItsJobsAndItsStatusComesBack) {
  const struct {
    const char* name;
    std::function<void(PtyHarness&)> end;
  } hang_ups[] = {
      {"one SIGHUP", [](PtyHarness& run) { run.signal_host(SIGHUP); }},
      // As tmux's kill-pane sends them.
      {"three SIGHUPs",
       [](PtyHarness& run) {
         for (int i = 0; i < 3; ++i) run.signal_host(SIGHUP);
       }},
      {"the terminal closed", [](PtyHarness& run) { run.hang_up(); }},
  };
  for (const auto& hang_up : hang_ups) {
    SCOPED_TRACE(hang_up.name);
    // bash hangs up its jobs when it hangs up, as a login shell in a terminal window does.
    PtyHarness run(pty_host(), on_terminal({{"SHELL", "/bin/bash"}, {"HOME", testing::TempDir()}}));
    run.send("sleep 1000 & echo jo\"\"b=$!\r");  // the echoed line itself has no job=
    ASSERT_TRUE(run.wait_for([](const ReferenceTerminal& t) { return number_after(t, "job=") > 0; }));
    const auto job = static_cast<pid_t>(number_after(run.terminal(), "job="));
    hang_up.end(run);
    EXPECT_EQ(run.exit_code(), 128 + SIGHUP);
    EXPECT_TRUE(process_gone(job));
  }
}

TEST(PtyHost, CtrlCReachesTheShellUnderAFlood) {
  const struct {
    const char* name;
    const char* flood;  // each line shows "flood"
  } floods[] = {
      {"text", "yes flood\r"},
      // Questions that the terminal answers for the shell, which no one reads: the answers must not
      // stand in the way of the user's keys.
      {"questions", "yes \"$(printf '\\033[c')flood\"\r"},
  };
  for (const auto& flood : floods) {
    SCOPED_TRACE(flood.name);
    PtyHarness run(pty_host());
    ASSERT_TRUE(run.wait_for_text("$ "));
    run.send(flood.flood);
    ASSERT_TRUE(
        run.wait_for([](const ReferenceTerminal& t) { return t.row_ascii(20).starts_with("flood"); }));
    run.send("\x03");
    // Answers to questions still on their way may stand before the next line, as in any terminal:
    // the line is typed again until it runs, each time on a line of its own.
    bool calm = false;
    for (int attempt = 0; attempt < 10 && !calm; ++attempt) {
      run.send("\recho calm$((1+1))\r");
      calm = run.wait_for_text("calm2", std::chrono::seconds(2));
    }
    EXPECT_TRUE(calm);
    // The last answers may still come after the line that ran: exit, too, starts on a line of its own,
    // with its status, not that of the answers taken for a command.
    run.send("\rexit 0\r");
    EXPECT_EQ(run.exit_code(), 0);
  }
}

TEST(PtyHost, AKeysEchoShowsWithinAFrameOrTwoWhileTheShellWritesWithoutPause) {
  PtyHarness run(pty_host());
  ASSERT_TRUE(run.wait_for_text("$ "));
  // A job that rewrites a number at the top row's end for ever (each frame shows another), in writes
  // of whole sequences that put the cursor back, so that the terminal driver's echo of a key lands at
  // the prompt.
  run.send(
      "python3 -c \"import os; b=b''.join(b'\\0337\\033[1;70H%5d\\0338' % (10000 + n) for n in range(100)); "
      "exec('while 1: os.write(1, b)')\" &\r");
  ASSERT_TRUE(run.wait_for([](const ReferenceTerminal& t) { return t.row_ascii(0).substr(69, 2) == "10"; }))
      << run.terminal().row_ascii(0) << '|' << run.errors();
  ASSERT_TRUE(run.wait_for_text("$ "));
  for (const char key : {'Q', 'W', 'Z'}) {
    SCOPED_TRACE(key);
    const std::size_t before = run.output().size();
    run.send(std::string(1, key));
    ASSERT_TRUE(run.wait_for([key](const ReferenceTerminal& t) {
      for (int row = 1; row < 25; ++row)
        if (t.row_ascii(row).find(key) != std::string::npos) return true;
      return false;
    }));
    // Between the key and its echo stand at most the reader's backlog and the pseudo-terminal's own
    // buffer (64 kB each, two passes of the loop each, a frame a pass), the frame in flight when the key
    // came and those that the same read brought after the echo; a backlog without bound shows as dozens.
    EXPECT_LE(tty_test::occurrences(std::string_view(run.output()).substr(before), "\x1b[?2026l"), 8u);
  }
  run.send("\rkill %1; exit 0\r");  // the keys' line is a command that is not found
  EXPECT_EQ(run.exit_code(), 0);
}

TEST(PtyHost, JobControlWorksInTheShell) {
  PtyHarness run(pty_host());
  ASSERT_TRUE(run.wait_for_text("$ "));
  // The job prints once it is the terminal's foreground job, so that Ctrl-Z reaches it and not the shell.
  run.send("sh -c 'echo start$((1+1)); exec sleep 60'\r");
  ASSERT_TRUE(run.wait_for_text("start2"));
  run.send("\x1a");  // Ctrl-Z
  EXPECT_TRUE(run.wait_for_text("Stopped"));
  // Once the shell has reported the job's end it has no stopped jobs to warn of at the exit. It learns
  // of the end when the job's SIGCHLD comes, which may be after its next command: it is asked again.
  run.send("kill -9 %1; echo gone$((2+2))\r");
  ASSERT_TRUE(run.wait_for_text("gone4"));
  bool reported = false;
  for (int attempt = 0; attempt < 20 && !reported; ++attempt) {
    run.send("jobs\r");
    reported = run.wait_for_text("Killed", std::chrono::seconds(1));
  }
  EXPECT_TRUE(reported);
  run.send("exit\r");
  EXPECT_EQ(run.exit_code(), 0);
}

TEST(PtyHost, TheShellHasTheTerminalsOwnSizeAndFollowsIt) {
  const struct {
    unsigned short columns, rows;  // at the start
    unsigned short new_columns, new_rows;
  } sizes[] = {{80, 24, 120, 40}, {40, 12, 80, 25}, {120, 40, 60, 20}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size.columns) + " x " + std::to_string(size.rows));
    PtyHarness run(pty_host(), on_terminal({}, size.columns, size.rows));
    ASSERT_TRUE(run.wait_for_text("$ "));
    const auto says_size = [&](unsigned short columns, unsigned short rows) {
      // The answer stands on a line of its own, which the command's own line does not hold. A new size
      // reaches the shell a moment after the terminal's, as in any terminal: it is asked again until then.
      const std::string answer = "is " + std::to_string(rows) + ' ' + std::to_string(columns);
      for (int attempt = 0; attempt < 20; ++attempt) {
        run.send("echo is $(stty size)\r");
        if (run.wait_for(
                [&](const ReferenceTerminal& t) {
                  for (int row = 0; row < rows; ++row)
                    if (t.row_ascii(row).starts_with(answer)) return true;
                  return false;
                },
                std::chrono::seconds(1)))
          return true;
      }
      return false;
    };
    EXPECT_TRUE(says_size(size.columns, size.rows));
    run.resize(size.new_columns, size.new_rows);
    EXPECT_TRUE(says_size(size.new_columns, size.new_rows));
    run.send("exit 4\r");
    EXPECT_EQ(run.exit_code(), 4);
  }
}

TEST(PtyHost, ALineAsWideAsTheTerminalStaysOneLine) {
  PtyHarness run(pty_host(), on_terminal({}, 120, 40));
  ASSERT_TRUE(run.wait_for_text("$ "));
  run.send("clear; printf '%0110d|\\n' 0\r");
  ASSERT_TRUE(run.wait_for([](const ReferenceTerminal& t) {
    for (int row = 0; row < 40; ++row)
      if (t.row_ascii(row).starts_with(std::string(110, '0') + '|')) return true;
    return false;
  }));
  run.send("exit\r");
  EXPECT_EQ(run.exit_code(), 0);
}

TEST(PtyHost, WithoutAShellAClearMessageAndTheTerminalUntouched) {
  PtyHarness run(pty_host(), on_terminal({{"SHELL", "/nonexistent/shell"}}));
  EXPECT_EQ(run.exit_code(), 2);
  EXPECT_NE(run.errors().find("/nonexistent/shell"), std::string::npos);
  EXPECT_EQ(run.output(), "");
  EXPECT_TRUE(run.settings_as_before());
}

// Where the output holds a sixel image (DCS, its numeric parameters, q), from `from` on; npos for none.
std::size_t sixel_at(const std::string& out, std::size_t from = 0) {
  for (std::size_t at = out.find("\x1bP", from); at != std::string::npos; at = out.find("\x1bP", at + 1)) {
    std::size_t end = at + 2;
    while (end < out.size() && ((out[end] >= '0' && out[end] <= '9') || out[end] == ';')) ++end;
    if (end < out.size() && out[end] == 'q') return at;
  }
  return std::string::npos;
}

// The pixels of the last image drawn at the banner's sixth cell, decoded; nullopt before there is one.
struct CellPixels {
  int width = 0;
  int height = 0;
  std::vector<std::array<int, 3>> rgb;
};
constexpr std::string_view at_sixth_cell = "\x1b[1;6H";

// kitty's image placed last at the cell (a=p), from the transmission (a=t) of its id: RGBA, 8 x 16.
std::optional<CellPixels> kitty_cell(const std::string& out) {
  const std::vector<image_test::KittyCommandRead> commands = image_test::kitty_commands(out);
  std::string id;
  for (const image_test::KittyCommandRead& command : commands)
    if (command.key("a") == "p" && command.at >= at_sixth_cell.size() &&
        out.compare(command.at - at_sixth_cell.size(), at_sixth_cell.size(), at_sixth_cell) == 0)
      id = command.key("i");
  if (id.empty()) return std::nullopt;
  for (const image_test::KittyCommandRead& command : commands) {
    if (command.key("a") != "t" || command.key("i") != id || command.key("f") != "32" ||
        command.key("s") != "8" || command.key("v") != "16" || command.payload.size() != 8 * 16 * 4)
      continue;
    CellPixels cell{8, 16, {}};
    for (std::size_t i = 0; i < command.payload.size(); i += 4)
      cell.rgb.push_back({command.payload[i], command.payload[i + 1], command.payload[i + 2]});
    return cell;
  }
  return std::nullopt;
}

std::optional<CellPixels> sixel_cell(const std::string& out) {
  const std::size_t at = out.rfind(std::string(at_sixth_cell) + "\x1bP");
  if (at == std::string::npos || sixel_at(out, at) != at + at_sixth_cell.size() ||
      out.find("\x1b\\", at) == std::string::npos)
    return std::nullopt;
  const image_test::SixelImage image = image_test::sixel_decoded(std::string_view(out).substr(at));
  return CellPixels{image.width, image.height, image.pixels};
}

// The runner's pattern scaled to a cell of width x height pixels: its two top scan lines set, in the
// routine's brown, over the exact background that the shell gave the cell (10, 20, 30), which no PC
// colour is. Where scaling blends the two (within a scan line of the edge), any colour will do; sixel's
// percentages are within 2 of the RGB.
bool shows_pattern(const std::optional<CellPixels>& cell, int width, int height) {
  if (!cell || cell->width != width || cell->height != height) return false;
  for (int y = 0; y < height; ++y) {
    const double line = (y + 0.5) * 16 / height;
    if (height != 16 && std::abs(line - 2) < 1) continue;
    const std::array<int, 3> want =
        line < 2 ? std::array<int, 3>{0xAA, 0x55, 0x00} : std::array<int, 3>{10, 20, 30};
    for (int x = 0; x < width; ++x) {
      const std::array<int, 3> got = cell->rgb[static_cast<std::size_t>(y * width + x)];
      for (int k = 0; k < 3; ++k)
        if (std::abs(got[k] - want[k]) > 2) return false;
    }
  }
  return true;
}

TEST(PtyHost, ALoadedPatternShowsAsItsPixelsWhereTheTerminalTakesThemElseAsItsStandIn) {
  constexpr std::string_view kitty_ok = "\x1b_Gi=31;OK\x1b\\";
  constexpr std::string_view sixel_attributes = "\x1b[?62;4;22c";
  constexpr std::string_view typed = "echo ty";  // the rest of the word comes between the answers
  enum class Shown { kitty, sixel, stand_in };
  const struct {
    const char* what;
    const char* graphics;  // PRANKS_GRAPHICS, nullptr for none
    std::string answers;
    Shown shown;
  } cases[] = {
      {"kitty's query answered OK", nullptr,
       std::string(typed) + std::string(kitty_ok) + "ped$((1+1))\r\x1b[?62;22c", Shown::kitty},
      {"sixel in DA1, a cell of 10 x 24 pixels reported", nullptr,
       std::string(typed) + "\x1b[6;24;10t" + "ped$((1+1))\r" + std::string(sixel_attributes), Shown::sixel},
      {"no answer at all", nullptr, "", Shown::stand_in},
      {"stand-ins by the setting, whatever the terminal says", "stand-ins",
       std::string(kitty_ok) + std::string(sixel_attributes), Shown::stand_in},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Environment environment{{"PTY_TEST_DRAW", "1"}};
    if (c.graphics) environment.emplace_back("PRANKS_GRAPHICS", c.graphics);
    PtyOptions options = on_terminal(environment);
    options.answers = c.answers;
    PtyHarness run(pty_host(), options);
    ASSERT_TRUE(run.wait_for_text("$ ")) << run.errors();
    if (c.answers.find(typed) != std::string::npos) {
      // Keys typed while the questions were out reached the shell.
      ASSERT_TRUE(run.wait_for_text("typed2"));
    }
    run.send("printf '\\033[H\\033[2J\\033[48;2;10;20;30m%20s\\033[0m\\n' ''\r");
    const auto stand_in_shown = [](const ReferenceTerminal& t) {
      const auto cell = t.cell(5, 0);
      return cell.text == U"◆" && cell.foreground == rgb(0xAA5500) && cell.background == rgb(0x0A141E);
    };
    ASSERT_TRUE(run.wait_for(stand_in_shown)) << run.terminal().row_ascii(0);
    switch (c.shown) {
      case Shown::kitty:
        EXPECT_TRUE(run.wait_for(
            [&](const ReferenceTerminal&) { return shows_pattern(kitty_cell(run.output()), 8, 16); }));
        break;
      case Shown::sixel:
        EXPECT_TRUE(run.wait_for(
            [&](const ReferenceTerminal&) { return shows_pattern(sixel_cell(run.output()), 10, 24); }));
        break;
      case Shown::stand_in:
        break;
    }
    // The routine redraws its cell with every tick that finds it gone: a few more frames.
    run.send("echo more$((2+2))\r");
    ASSERT_TRUE(run.wait_for_text("more4"));
    run.send("exit\r");
    ASSERT_EQ(run.exit_code(), 0);
    const std::string& out = run.output();
    const std::size_t last_image = out.rfind("\x1b_Ga=T");
    const std::size_t last_sixel = [&] {
      std::size_t found = std::string::npos;
      for (std::size_t at = sixel_at(out); at != std::string::npos; at = sixel_at(out, at + 1)) found = at;
      return found;
    }();
    if (c.shown != Shown::kitty) {
      EXPECT_EQ(last_image, std::string::npos);
    }
    if (c.shown != Shown::sixel) {
      EXPECT_EQ(last_sixel, std::string::npos);
    }
    // Nothing drawn in pixels stays: kitty's images are deleted, sixels erased with the screen, and
    // the last screen is the shell's own, without the routine's cells.
    if (last_image != std::string::npos) {
      EXPECT_NE(out.find("\x1b_Ga=d,d=A", last_image), std::string::npos);
    }
    if (last_sixel != std::string::npos) {
      EXPECT_NE(out.find("\x1b[2J", last_sixel), std::string::npos);
    }
    EXPECT_FALSE(stand_in_shown(run.terminal()));
  }
}

}  // namespace
