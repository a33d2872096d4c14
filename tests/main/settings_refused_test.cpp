// The program as a user starts it, with a bad setting or a file that cannot serve: it must say so on
// one line that names the variable, end with exit code 2, and neither draw nor block first.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/main/program_run.h"
#include "tests/support/temp_dir.h"

namespace {

using main_test::ProgramRun;

// "@" in a value stands for the fixture directory.
struct Refusal {
  std::vector<std::string> assignments;
  const char* variable;    // the variable that the message must name first
  const char* reason;      // a word of the message
  const char* not_said{};  // a word it must not have
};

const Refusal refusals[] = {
    {{"PRANKS_WAV=@/fifo"}, "PRANKS_WAV", "FIFO"},
    {{"PRANKS_FONT=@/fifo"}, "PRANKS_FONT", "FIFO"},
    {{"PRANKS_SCREEN_OUT=@/fifo"}, "PRANKS_SCREEN_OUT", "FIFO"},
    {{"PRANKS_WAV=@/folder"}, "PRANKS_WAV", "directory"},
    {{"PRANKS_FONT=@/folder"}, "PRANKS_FONT", "directory"},
    {{"PRANKS_SCREEN_OUT=@/folder"}, "PRANKS_SCREEN_OUT", "directory"},
    {{"PRANKS_WAV=@/socket"}, "PRANKS_WAV", "socket"},
    {{"PRANKS_SCREEN_OUT=/dev/null"}, "PRANKS_SCREEN_OUT", "character device"},
    {{"PRANKS_WAV=@/missing/speaker.wav"}, "PRANKS_WAV", "does not exist"},
    {{"PRANKS_SCREEN_OUT=@/missing/screen.txt"}, "PRANKS_SCREEN_OUT", "does not exist"},
    {{"PRANKS_FONT=@/missing.psf"}, "PRANKS_FONT", "does not exist", "console-setup"},
    {{"PRANKS_FONT=@/not_a_font"}, "PRANKS_FONT", "not a PSF font", "console-setup"},
    {{"PRANKS_HOST=bogus"}, "PRANKS_HOST", "terminal, headless or window"},
    {{"PRANKS_SOUND=loud"}, "PRANKS_SOUND", "on or off"},
    {{"PRANKS_COLOURS=8"}, "PRANKS_COLOURS", "24bit, 256 or 16"},
    {{"PRANKS_TIME=1:2:3"}, "PRANKS_TIME", "HH:MM:SS"},
    {{"PRANKS_TIME= 12:00:00"}, "PRANKS_TIME", "HH:MM:SS"},
    {{"PRANKS_TIME=+1:00:00"}, "PRANKS_TIME", "HH:MM:SS"},
    // The settings are read before the terminal host looks for a terminal.
    {{"PRANKS_HOST=terminal", "PRANKS_WAV=@/fifo"}, "PRANKS_WAV", "FIFO", "terminal"},
};

class ProgramSettings : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    std::filesystem::create_directory(dir_.path() / "folder");
    std::ofstream(dir_.path() / "not_a_font") << "plain text";
    ASSERT_EQ(::mkfifo((dir_.path() / "fifo").c_str(), 0600), 0);
    socket_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socket_path = (dir_.path() / "socket").string();
    ASSERT_LT(socket_path.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socket_path.c_str());
    ASSERT_EQ(::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  }
  void TearDown() override {
    if (socket_ >= 0) ::close(socket_);
  }

  // The row's assignments over a headless run with no keys; a row may name its own host.
  std::vector<std::string> in_fixture(const std::vector<std::string>& assignments) const {
    std::vector<std::string> out = {"PRANKS_HOST=headless", "PRANKS_KEYS="};
    for (std::string assignment : assignments) {
      if (const auto at = assignment.find('@'); at != std::string::npos)
        assignment.replace(at, 1, dir_.path().string());
      const std::string name = assignment.substr(0, assignment.find('=') + 1);
      std::erase_if(out, [&](const std::string& earlier) { return earlier.starts_with(name); });
      out.push_back(assignment);
    }
    return out;
  }

  testing_support::TempDir dir_;
  int socket_ = -1;
};

TEST_F(ProgramSettings, ABadSettingIsOneLineAndExitCode2BeforeAnything) {
  for (const Refusal& row : refusals) {
    const auto assignments = in_fixture(row.assignments);
    const ProgramRun run = main_test::run_on_pipes(assignments);
    SCOPED_TRACE(assignments.back());
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(run.err.starts_with(std::string("fakeide: ") + row.variable)) << run.err;
    EXPECT_NE(run.err.find(row.reason), std::string::npos) << run.err;
    if (row.not_said != nullptr) {
      EXPECT_EQ(run.err.find(row.not_said), std::string::npos) << run.err;
    }
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
  }
}

TEST_F(ProgramSettings, GoodSettingsRunTheProgramAndWriteItsScreen) {
  const auto screen = dir_.path() / "screen.txt";
  const ProgramRun run = main_test::run_on_pipes(
      in_fixture({"PRANKS_WAV=/dev/null", "PRANKS_SCREEN_OUT=" + screen.string(), "PRANKS_TIME=12:00:00",
                  "PRANKS_SOUND=off", "PRANKS_COLOURS=16", "PRANKS_FONT=", "NO_COLOR="}));
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // As the headless host writes it: 25 lines of text, then 25 of two hexadecimal digits a cell.
  std::ifstream file(screen);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 50u);
  for (std::size_t row = 25; row < 50; ++row) {
    EXPECT_EQ(lines[row].size(), 160u) << row;
    EXPECT_EQ(lines[row].find_first_not_of("0123456789ABCDEFabcdef"), std::string::npos) << lines[row];
  }
}

// On the user's terminal the message must be all there is: one written before the first frame would be
// wiped by it, and a program blocked on a file with the terminal in raw mode cannot even be stopped.
TEST_F(ProgramSettings, OnATerminalTheMessageComesAndNothingIsDrawn) {
  const std::vector<std::string> cases[] = {
      {"PRANKS_HOST=bogus"},
      {"PRANKS_HOST=terminal", "PRANKS_WAV=@/fifo"},
      {"PRANKS_HOST=terminal", "PRANKS_FONT=@/fifo"},
      {"PRANKS_HOST=terminal", "PRANKS_TIME=1:2:3"},
  };
  for (const auto& assignments : cases) {
    SCOPED_TRACE(assignments.back());
    const ProgramRun run = main_test::run_on_pty_until_drawn(in_fixture(assignments));
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << run.out;
    EXPECT_TRUE(run.out.starts_with("fakeide: PRANKS_")) << run.out;
  }
}

}  // namespace
