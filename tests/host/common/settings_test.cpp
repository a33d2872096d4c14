/*
 * Feeds made-up environments to host::read_settings and checks what comes back: a Settings value
 * when the input is accepted, or nothing plus an error text when it is refused. The process's own
 * environment plays no part, because the reader gets its variables through a lookup function that
 * the read helper builds over a map. Words and times are driven by two tables, one of accepted
 * values with a predicate and one of refused values with the text the error must hold. Paths need
 * real files, so a fixture creates several kinds in a temporary directory and a third table says
 * which setting may use which.
 */
#include "host/common/settings.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "tests/support/temp_dir.h"

namespace {

using Environment = std::map<std::string, std::string>;

// Plays the part of getenv: a name missing from the map gives nullptr, while a name mapped to ""
// gives a pointer to an empty string, so tests can tell the two apart. The pointers reach into the
// caller's map, which is often a temporary that dies at the end of the calling statement. Tests
// look at the settings after that, so the result must not keep these pointers.
std::optional<host::Settings> read(const Environment& environment, std::string& error) {
  return host::read_settings(
      [&](const char* name) -> const char* {
        const auto found = environment.find(name);
        return found == environment.end() ? nullptr : found->second.c_str();
      },
      error);
}

TEST(Settings, NothingSetGivesTheDefaults) {
  std::string error;
  const auto settings = read({}, error);
  ASSERT_TRUE(settings) << error;
  // host is optional: false here means that no host was chosen.
  EXPECT_FALSE(settings->host);
  EXPECT_TRUE(settings->sound);
  EXPECT_EQ(settings->wav_path, "");
  EXPECT_EQ(settings->font_path, "");
  EXPECT_EQ(settings->keys, "");
  EXPECT_EQ(settings->screen_out, "");
  // Unset has to differ from midnight, since "00:00:00" gives a value that is present and equal to
  // zero seconds.
  EXPECT_FALSE(settings->time_of_day);
  EXPECT_EQ(settings->colours, host::ColourSetting::ask);
  EXPECT_FALSE(settings->no_color);
}

struct Accepted {
  const char* name;
  const char* value;
  // A predicate instead of an expected value, because the fields differ in type: optionals,
  // booleans, strings and enums share one table this way.
  std::function<bool(const host::Settings&)> holds;
};

using std::chrono::hours, std::chrono::minutes, std::chrono::seconds;

// An empty value is the same as unset, for every variable.
const Accepted accepted[] = {
    {"PRANKS_HOST", "terminal", [](auto& s) { return s.host == host::HostKind::terminal; }},
    {"PRANKS_HOST", "headless", [](auto& s) { return s.host == host::HostKind::headless; }},
    {"PRANKS_HOST", "window", [](auto& s) { return s.host == host::HostKind::window; }},
    {"PRANKS_HOST", "", [](auto& s) { return !s.host; }},
    {"PRANKS_SOUND", "on", [](auto& s) { return s.sound; }},
    {"PRANKS_SOUND", "off", [](auto& s) { return !s.sound; }},
    {"PRANKS_SOUND", "", [](auto& s) { return s.sound; }},
    {"PRANKS_TIME", "00:00:00", [](auto& s) { return s.time_of_day == seconds(0); }},
    {"PRANKS_TIME", "07:05:09", [](auto& s) { return s.time_of_day == seconds(7 * 3600 + 5 * 60 + 9); }},
    {"PRANKS_TIME", "23:59:59", [](auto& s) { return s.time_of_day == seconds(86399); }},
    {"PRANKS_TIME", "", [](auto& s) { return !s.time_of_day; }},
    {"PRANKS_COLOURS", "24bit", [](auto& s) { return s.colours == host::ColourSetting::direct; }},
    {"PRANKS_COLOURS", "256", [](auto& s) { return s.colours == host::ColourSetting::indexed_256; }},
    {"PRANKS_COLOURS", "16", [](auto& s) { return s.colours == host::ColourSetting::indexed_16; }},
    {"PRANKS_COLOURS", "", [](auto& s) { return s.colours == host::ColourSetting::ask; }},
    {"PRANKS_GRAPHICS", "stand-ins", [](auto& s) { return s.graphics == host::GraphicsSetting::stand_ins; }},
    {"PRANKS_GRAPHICS", "", [](auto& s) { return s.graphics == host::GraphicsSetting::ask; }},
    // NO_COLOR counts when it is present and not empty, whatever it says.
    {"NO_COLOR", "1", [](auto& s) { return s.no_color; }},
    {"NO_COLOR", "0", [](auto& s) { return s.no_color; }},
    {"NO_COLOR", "no", [](auto& s) { return s.no_color; }},
    {"NO_COLOR", "", [](auto& s) { return !s.no_color; }},
    {"PRANKS_KEYS", "x wait 10 \"a\"", [](auto& s) { return s.keys == "x wait 10 \"a\""; }},
    {"PRANKS_WAV", "/dev/null", [](auto& s) { return s.wav_path == "/dev/null"; }},
};

// A fresh environment with a single variable is built for each row, so rows cannot influence one
// another. For example "07:05:09" must give 25200 + 300 + 9 = 25509 seconds.
TEST(Settings, EachValueTakesItsMeaning) {
  for (const Accepted& row : accepted) {
    std::string error;
    const auto settings = read({{row.name, row.value}}, error);
    // Has to be an ASSERT: the predicate below dereferences the optional, which is empty after a
    // refusal.
    ASSERT_TRUE(settings) << row.name << "=" << row.value << ": " << error;
    EXPECT_TRUE(row.holds(*settings)) << row.name << "=" << row.value;
  }
}

struct Refused {
  const char* name;
  const char* value;
  // Must occur in the error word for word.
  const char* values_it_takes;
};

// Matching is exact, so another case or a trailing space is enough for a refusal. The time rows
// include "+1:00:00", "1a:00:00" and "12-00-00", which have the right length of eight characters
// and fail on their content alone, and 24, 60 and 60, the first values past the three ranges.
const Refused refused[] = {
    {"PRANKS_HOST", "bogus", "terminal, headless or window"},
    {"PRANKS_HOST", "Terminal", "terminal, headless or window"},
    {"PRANKS_HOST", "headless ", "terminal, headless or window"},
    {"PRANKS_SOUND", "loud", "on or off"},
    {"PRANKS_SOUND", "1", "on or off"},
    {"PRANKS_SOUND", "OFF", "on or off"},
    {"PRANKS_COLOURS", "truecolor", "24bit, 256 or 16"},
    {"PRANKS_COLOURS", "8", "24bit, 256 or 16"},
    {"PRANKS_GRAPHICS", "kitty ", "kitty, sixel, iterm, symbols or stand-ins"},
    {"PRANKS_COLOURS", "256 ", "24bit, 256 or 16"},
    {"PRANKS_TIME", "1:2:3", "HH:MM:SS"},
    {"PRANKS_TIME", " 12:00:00", "HH:MM:SS"},
    {"PRANKS_TIME", "+1:00:00", "HH:MM:SS"},
    {"PRANKS_TIME", "12:00:00 ", "HH:MM:SS"},
    {"PRANKS_TIME", "12:00", "HH:MM:SS"},
    {"PRANKS_TIME", "12:00:00:00", "HH:MM:SS"},
    {"PRANKS_TIME", "24:00:00", "HH:MM:SS"},
    {"PRANKS_TIME", "12:60:00", "HH:MM:SS"},
    {"PRANKS_TIME", "12:00:60", "HH:MM:SS"},
    {"PRANKS_TIME", "12-00-00", "HH:MM:SS"},
    {"PRANKS_TIME", "-1:00:00", "HH:MM:SS"},
    {"PRANKS_TIME", "1a:00:00", "HH:MM:SS"},
};

// The error must quote the setting as it would be typed, such as PRANKS_SOUND="loud", list what is
// accepted, and stay on one line.
TEST(Settings, ABadValueIsRefusedNamingTheVariableAndWhatItTakes) {
  for (const Refused& row : refused) {
    std::string error;
    EXPECT_FALSE(read({{row.name, row.value}}, error)) << row.name << "=" << row.value;
    EXPECT_NE(error.find(std::string(row.name) + "=\"" + row.value + "\""), std::string::npos) << error;
    EXPECT_NE(error.find(row.values_it_takes), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

TEST(Settings, AValueIsShownWithItsControlCharactersEscaped) {
  std::string error;
  // Escape, "[2J" and the bell: printed raw, a terminal would clear its screen and beep.
  EXPECT_FALSE(read({{"PRANKS_HOST", "\x1b[2J\x07"}}, error));
  // In the raw string \x1B is four ordinary characters, so this looks for the escaped spelling
  // with two upper-case hex digits.
  EXPECT_NE(error.find(R"(PRANKS_HOST="\x1B[2J\x07")"), std::string::npos) << error;
  // Without the cast a byte from 80h up would be negative where char is signed, and would fail the
  // comparison.
  for (const char c : error) EXPECT_GE(static_cast<unsigned char>(c), 0x20) << error;
}

// Both values are bad but one is named. The map's own order does not decide which, as it is
// reached through lookups by name.
TEST(Settings, TheFirstBadSettingIsTheOneReported) {
  std::string error;
  EXPECT_FALSE(read({{"PRANKS_HOST", "bogus"}, {"PRANKS_SOUND", "loud"}}, error));
  EXPECT_NE(error.find("PRANKS_HOST"), std::string::npos) << error;
  EXPECT_EQ(error.find("PRANKS_SOUND"), std::string::npos) << error;
}

// Every kind of file against the three settings that name one. nullptr: the file serves; else a word
// that the refusal must have.
struct FileCase {
  const char* name;  // in the fixture directory, or an absolute path
  const char* as_font;
  const char* as_wav;
  const char* as_screen_out;
};

// A font is read, so it must exist; the other two settings name outputs, so a new name in an
// existing directory serves. The null device is accepted for the WAV alone. A dangling link is
// refused even for outputs, where opening it for writing would create its target.
const FileCase file_cases[] = {
    {"regular", nullptr, nullptr, nullptr},
    {"link_to_regular", nullptr, nullptr, nullptr},
    {"new_name", "does not exist", nullptr, nullptr},
    {"fifo", "FIFO", "FIFO", "FIFO"},
    {"folder", "directory", "directory", "directory"},
    {"folder/", "directory", "directory", "directory"},
    {"socket", "socket", "socket", "socket"},
    {"/dev/null", "character device", nullptr, "character device"},
    {"missing_folder/new_name", "does not exist", "directory that does not exist",
     "directory that does not exist"},
    {"missing_folder/", "does not exist", "directory that does not exist", "directory that does not exist"},
    {"dangling_link", "does not exist", "symbolic link", "symbolic link"},
    {"regular/below_a_file", "Not a directory", "Not a directory", "Not a directory"},
};

class SettingFiles : public testing::Test {
 protected:
  // A failed ASSERT here skips the test body, but TearDown still runs.
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    // The temporary stream closes at the end of the statement, so the byte is in the file before
    // anything looks at it.
    std::ofstream(dir_.path() / "regular") << "x";
    std::filesystem::create_symlink(dir_.path() / "regular", dir_.path() / "link_to_regular");
    // The target is never created, which is what makes the link dangle.
    std::filesystem::create_symlink(dir_.path() / "nowhere", dir_.path() / "dangling_link");
    std::filesystem::create_directory(dir_.path() / "folder");
    // Opening a FIFO for reading normally blocks until a writer comes, and none does here.
    ASSERT_EQ(::mkfifo((dir_.path() / "fifo").c_str(), 0600), 0);
    socket_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socket_path = (dir_.path() / "socket").string();
    // sun_path is a small fixed array. The strict comparison leaves room for the terminating zero
    // that strcpy writes.
    ASSERT_LT(socket_path.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socket_path.c_str());
    // Binding is what makes the socket appear as a file. If socket() failed, the descriptor is -1
    // and this fails too.
    ASSERT_EQ(::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  }
  void TearDown() override {
    if (socket_ >= 0) ::close(socket_);
  }

  // Absolute names pass through unchanged. Joining keeps a trailing slash, which the "folder/" row
  // depends on.
  std::string path_of(const char* name) const {
    return name[0] == '/' ? name : (dir_.path() / name).string();
  }

  testing_support::TempDir dir_;
  // -1 means there is nothing to close, as when SetUp stops early.
  int socket_ = -1;
};

// Tries 12 files with three variables, 36 reads in all, one variable set at a time.
TEST_F(SettingFiles, OnlyAFileThatCanServeIsTaken) {
  for (const FileCase& row : file_cases) {
    const std::string path = path_of(row.name);
    const std::pair<const char*, const char*> uses[] = {
        {"PRANKS_FONT", row.as_font}, {"PRANKS_WAV", row.as_wav}, {"PRANKS_SCREEN_OUT", row.as_screen_out}};
    for (const auto& [variable, refusal] : uses) {
      std::string error;
      const auto settings = read({{variable, path}}, error);
      // An accepted file leaves no error to examine.
      if (refusal == nullptr) {
        EXPECT_TRUE(settings) << variable << "=" << path << ": " << error;
        continue;
      }
      EXPECT_FALSE(settings) << variable << "=" << path;
      EXPECT_NE(error.find(std::string(variable) + "=\"" + path + "\""), std::string::npos) << error;
      EXPECT_NE(error.find(refusal), std::string::npos) << error;
      EXPECT_NE(error.find("it takes a regular file"), std::string::npos) << error;
      // Only a missing default font gets the hint about the package that carries it.
      EXPECT_EQ(error.find("console-setup"), std::string::npos) << error;
    }
  }
  // The check creates nothing.
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "new_name"));
  // The link to this name was tried as an output as well, and following it with a creating open
  // would have made the file.
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "nowhere"));
}

}  // namespace
