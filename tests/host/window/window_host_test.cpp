// The window host on a virtual X server (Xvfb): keys sent with xdotool reach the program as the BIOS's
// keystrokes, closing the window ends the run with a hang-up's code, and without a display the run is
// refused before the program starts. Skipped where Xvfb, xdotool or setxkbmap is missing.
#include "host/window/window_host.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "host/window/shell_window_host.h"
#include "tests/host/window/wm_close.h"

namespace host {
namespace {

bool installed(const char* tool) {
  const std::string command = std::string("command -v ") + tool + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

std::string output_of(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    ::pclose(pipe);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

// Xvfb on a display number of its own choosing (-displayfd), set as $DISPLAY while it runs.
class VirtualDisplay {
 public:
  VirtualDisplay() {
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(fds[0]);
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      ::dup2(null, 2);
      const std::string fd = std::to_string(fds[1]);
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    // The server writes the number and its newline in two writes and dies if the pipe is closed between
    // them, so the whole line is read before the pipe is closed.
    std::string number;
    char c = 0;
    while (number.size() < 16 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (c != '\n' || number.empty()) return;
    name_ = ":" + number;
    const char* before = std::getenv("DISPLAY");
    display_before_ = before ? std::optional<std::string>(before) : std::nullopt;
    ::setenv("DISPLAY", name_.c_str(), 1);
  }
  ~VirtualDisplay() {
    if (display_before_)
      ::setenv("DISPLAY", display_before_->c_str(), 1);
    else
      ::unsetenv("DISPLAY");
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  bool running() const { return !name_.empty(); }

 private:
  pid_t pid_ = -1;
  std::string name_;
  std::optional<std::string> display_before_;
};

// The run's window, found by its title once the program runs in it.
std::string window_titled(const char* title) {
  return output_of(std::string("xdotool search --name '^") + title + "$' | head -n 1");
}

class WindowHostTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!installed("Xvfb") || !installed("xdotool") || !installed("setxkbmap"))
      GTEST_SKIP() << "Xvfb, xdotool or setxkbmap is not installed";
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("SDL_VIDEODRIVER");
    display_.emplace();
    if (!display_->running()) GTEST_SKIP() << "Xvfb did not start";
  }
  void TearDown() override { display_.reset(); }

  std::optional<VirtualDisplay> display_;
};

// A key as xdotool names it (an X keysym, with modifiers) and the BIOS's word for it: scan code high,
// character low, as the PC's technical reference lists them.
struct SentKey {
  const char* xdotool;
  std::uint16_t bios_word;
  const char* layout = "us";  // the keyboard layout (setxkbmap) the key is typed on
};

constexpr SentKey sent_keys[] = {
    {"a", 0x1E61},
    {"shift+a", 0x1E41},
    {"z", 0x2C7A},
    {"exclam", 0x0221},
    {"space", 0x3920},
    {"F1", 0x3B00},
    {"shift+F1", 0x5400},
    {"ctrl+F1", 0x5E00},
    {"alt+F1", 0x6800},
    {"F10", 0x4400},
    {"F12", 0x8600},
    {"Up", 0x4800},
    {"Down", 0x5000},
    {"ctrl+Left", 0x7300},
    {"Home", 0x4700},
    {"Page_Down", 0x5100},
    {"Delete", 0x5300},
    {"Escape", 0x011B},
    {"Return", 0x1C0D},
    {"ctrl+Return", 0x1C0A},
    {"BackSpace", 0x0E08},
    {"Tab", 0x0F09},
    {"shift+Tab", 0x0F00},
    {"ctrl+q", 0x1011},
    {"ctrl+c", 0x2E03},
    {"ctrl+bracketleft", 0x1A1B},
    {"alt+x", 0x2D00},
    {"alt+1", 0x7800},
    {"alt+Up", 0x9800},
    // On the Russian layout: the letter in code page 866 with the scan code of its physical key; Ctrl
    // and Alt forms name the key as the US layout does.
    {"Cyrillic_ef", 0x1EE4, "ru"},
    {"Cyrillic_YA", 0x2C9F, "ru"},
    {"Cyrillic_io", 0x29F1, "ru"},
    {"Cyrillic_shorti", 0x10A9, "ru"},
    {"ctrl+Cyrillic_es", 0x2E03, "ru"},
    {"alt+Cyrillic_che", 0x2D00, "ru"},
    {"a", 0x1E61},
};

TEST_F(WindowHostTest, KeysSentToTheWindowReachTheProgramAsBiosKeystrokes) {
  std::vector<pc::Keystroke> received;
  WindowHost host("window-keys-test");
  const int code = host.run([&](pc::Machine& machine) {
    const std::string window = window_titled("window-keys-test");
    if (window.empty()) return 1;
    output_of("xdotool windowfocus --sync " + window);
    std::string layout = "us";
    for (const SentKey& key : sent_keys) {
      if (key.layout != layout) output_of("setxkbmap " + (layout = key.layout));
      output_of(std::string("xdotool key ") + key.xdotool);
      machine.clock().wait_for_key();
      received.push_back(*machine.keyboard.pop());
      // Nothing more than one keystroke a key: a layout's text for a Ctrl or Alt form is not a second.
      machine.clock().wait_until(machine.now() + std::chrono::milliseconds(30));
      if (!machine.keyboard.empty()) received.push_back(*machine.keyboard.pop());
    }
    return 0;
  });
  ASSERT_EQ(code, 0) << "the window was not found";
  ASSERT_EQ(received.size(), std::size(sent_keys));
  for (std::size_t i = 0; i < received.size(); ++i) {
    const std::uint16_t word = static_cast<std::uint16_t>(received[i].scan_code << 8 | received[i].character);
    EXPECT_EQ(word, sent_keys[i].bios_word) << sent_keys[i].xdotool << ": got " << std::hex << word;
  }
}

TEST_F(WindowHostTest, ClosingTheWindowEndsTheRunAsAHangUp) {
  bool returned = false;
  WindowHost host("window-close-test");
  const int code = host.run([&](pc::Machine& machine) {
    const std::string window = window_titled("window-close-test");
    if (window.empty() || !testing_support::send_wm_delete_window(window)) return 1;
    machine.clock().wait_for_key();  // the close ends this wait
    returned = true;
    return 0;
  });
  EXPECT_EQ(code, 128 + SIGHUP);
  EXPECT_FALSE(returned);
}

// A resident program's shell in the window: closing the window hangs it up, and the shell's status for
// that (killed by SIGHUP) is the run's; the close request waits in the queue until the shell runs.
TEST_F(WindowHostTest, ClosingTheShellsWindowHangsUpTheShell) {
  const char* shell_before = std::getenv("SHELL");
  const std::optional<std::string> saved =
      shell_before ? std::optional<std::string>(shell_before) : std::nullopt;
  ::setenv("SHELL", "/bin/sh", 1);
  ShellWindowHost host(Settings{}, "window-shell-close-test");
  const int code = host.run([&](pc::Machine&) {
    const std::string window = window_titled("window-shell-close-test");
    return window.empty() || !testing_support::send_wm_delete_window(window) ? 1 : 0;
  });
  if (saved)
    ::setenv("SHELL", saved->c_str(), 1);
  else
    ::unsetenv("SHELL");
  EXPECT_EQ(code, 128 + SIGHUP);
}

// A program that does not stay resident gets no shell: its own exit code ends the run.
TEST_F(WindowHostTest, AShellWindowsProgramThatFailsEndsTheRun) {
  ShellWindowHost host(Settings{}, "window-shell-fail-test");
  EXPECT_EQ(host.run([](pc::Machine&) { return 5; }), 5);
}

TEST_F(WindowHostTest, TheProgramsOwnEndIsItsExitCode) {
  WindowHost host("window-end-test");
  EXPECT_EQ(host.run([](pc::Machine& machine) {
    machine.clock().wait_until(machine.now() + std::chrono::milliseconds(50));
    return 7;
  }),
            7);
}

TEST(WindowHostWithoutDisplay, IsRefusedBeforeTheProgramRuns) {
  const char* names[] = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
  std::vector<std::optional<std::string>> before;
  for (const char* name : names) {
    const char* value = std::getenv(name);
    before.push_back(value ? std::optional<std::string>(value) : std::nullopt);
    ::unsetenv(name);
  }
  bool ran = false;
  testing::internal::CaptureStderr();
  const int code = WindowHost("fakeide").run([&](pc::Machine&) {
    ran = true;
    return 0;
  });
  const std::string said = testing::internal::GetCapturedStderr();
  for (std::size_t i = 0; i < std::size(names); ++i)
    if (before[i]) ::setenv(names[i], before[i]->c_str(), 1);
  EXPECT_EQ(code, 2);
  EXPECT_FALSE(ran);
  EXPECT_EQ(said.rfind("fakeide: no display: ", 0), 0u) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

}  // namespace
}  // namespace host
