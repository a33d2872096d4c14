/*
 * Runs a launch whose screen file is spoiled halfway and checks how the failure is told. The path
 * is good when launch starts, and the row's spoil step runs inside the program body, so the
 * trouble first exists after the settings were accepted. The body itself returns 0, which leaves
 * the failed write as the source of the exit code 1.
 */
#include "main/launch.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "tests/host/audio/environment.h"
#include "tests/support/temp_dir.h"

namespace {

// A screen file that passed the check but cannot be written when the run ends: the run must not look
// like a success to the script that asked for the screen.
struct LateFailure {
  const char* name;
  std::function<void(const std::filesystem::path& screen)> spoil;
};

const LateFailure late_failures[] = {
    {"a FIFO took its place", [](const auto& screen) { ASSERT_EQ(::mkfifo(screen.c_str(), 0600), 0); }},
    {"its directory went", [](const auto& screen) { std::filesystem::remove_all(screen.parent_path()); }},
    {"a directory took its place", [](const auto& screen) { std::filesystem::create_directory(screen); }},
};

TEST(Launch, AScreenFileThatFailsAtTheEndIsSaidAndTheExitCodeIsNotZero) {
  // The directory is made anew for each row, because a row may delete it or leave a FIFO or a
  // directory at the path.
  for (const LateFailure& row : late_failures) {
    SCOPED_TRACE(row.name);
    testing_support::TempDir dir;
    const auto screen = dir.path() / "out" / "screen.txt";
    std::filesystem::create_directory(screen.parent_path());
    audio_test::ScopedEnvironment env;
    env.set("PRANKS_HOST", nullptr);
    env.set("PRANKS_KEYS", nullptr);
    env.set("PRANKS_WAV", nullptr);
    env.set("PRANKS_SCREEN_OUT", screen.c_str());
    testing::internal::CaptureStderr();
    const int code = launch::launch(
        "test",
        [&](pc::Machine&) {
          row.spoil(screen);
          return 0;
        },
        host::HostKind::headless);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 1);
    // The message must hold the variable with its full value, so that the user can see which path
    // failed.
    EXPECT_NE(said.find("PRANKS_SCREEN_OUT=" + screen.string()), std::string::npos) << said;
  }
}

}  // namespace
