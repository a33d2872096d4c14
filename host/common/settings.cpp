/*
 * Turns environment variables into a Settings value, or into one message about a bad one.
 * read_settings passes the variables through a Reader, which looks each one up and then matches it
 * against a table of choices, parses it, checks the file it names or takes it as it is. Reading
 * goes on after a refusal and only the end asks whether there was one, so the order of the reads
 * decides which error is reported. The choice tables serve both the matching and the list of
 * accepted values in the message.
 */
#include "host/common/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>

namespace host {

namespace {

template <typename Value>
struct Choice {
  std::string_view text;
  Value value;
};

constexpr std::array<Choice<HostKind>, 3> host_choices = {{
    {"terminal", HostKind::terminal},
    {"headless", HostKind::headless},
    {"window", HostKind::window},
}};
constexpr std::array<Choice<bool>, 2> sound_choices = {{
    {"on", true},
    {"off", false},
}};
constexpr std::array<Choice<ColourSetting>, 3> colour_choices = {{
    {"24bit", ColourSetting::direct},
    {"256", ColourSetting::indexed_256},
    {"16", ColourSetting::indexed_16},
}};
constexpr std::array<Choice<GraphicsSetting>, 5> graphics_choices = {{
    {"kitty", GraphicsSetting::kitty},
    {"sixel", GraphicsSetting::sixel},
    {"iterm", GraphicsSetting::iterm},
    {"symbols", GraphicsSetting::symbols},
    {"stand-ins", GraphicsSetting::stand_ins},
}};

// Filled at compile time from pc::video::configurations, so the accepted names follow that table
// and no second list has to be kept in step.
constexpr auto adapter_choices = [] {
  std::array<Choice<pc::video::Configuration>, pc::video::configurations.size()> choices{};
  for (std::size_t i = 0; i < choices.size(); ++i)
    choices[i] = {pc::video::configurations[i].name, pc::video::configurations[i].configuration};
  return choices;
}();

// What each file setting accepts besides a regular file.
enum class FileUse { read, write_or_device, write };

// The value as the shell would show it, with control characters escaped so that a stray escape
// sequence in a setting cannot act on the terminal that shows the message.
std::string shown_quoted(std::string_view value) {
  std::string out = "\"";
  for (const char c : value) {
    // Where char is signed, bytes from 0x80 up are negative and would pass the test for < 0x20;
    // the cast keeps UTF-8 text unescaped.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte == 0x7F) {
      // Room for four characters and the terminating null: byte 0x1B becomes \x1B.
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\x%02X", byte);
      out += escape;
    } else {
      out += c;
    }
  }
  return out + '"';
}

template <typename Value, std::size_t count>
std::string listed(const std::array<Choice<Value>, count>& choices) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    // Only the last entry, where i + 1 == count, gets the "or": three hosts give "terminal,
    // headless or window", two sound values "on or off".
    if (i > 0) out += i + 1 == count ? " or " : ", ";
    out += choices[i].text;
  }
  return out;
}

class Reader {
 public:
  explicit Reader(const EnvironmentLookup& lookup) : lookup_(lookup) {}

  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }

  // The value, "" when unset: an empty value stands for unset everywhere.
  std::string text(const char* name) const {
    // A null must not reach the std::string constructor. The text is copied at once, so the
    // lookup's pointer need not outlast this call.
    const char* value = lookup_(name);
    return value ? value : "";
  }

  // The value among `choices`; nullopt when unset or not one of them (which is refused).
  template <typename Value, std::size_t count>
  std::optional<Value> choice(const char* name, const std::array<Choice<Value>, count>& choices) {
    const std::string value = text(name);
    if (value.empty()) return std::nullopt;
    for (const auto& choice : choices)
      if (choice.text == value) return choice.value;
    refuse(name, value, "is not valid", "it takes " + listed(choices));
    return std::nullopt;
  }

  // Nullopt means either unset or refused, as in choice(); only failed() tells the two apart.
  std::optional<pc::Nanos> time_of_day(const char* name) {
    const std::string value = text(name);
    if (value.empty()) return std::nullopt;
    // Gives -1 for a non-digit or a number above `largest`. It reads value[at + 1] unchecked, so
    // the length must be tested before it is called.
    const auto two_digits = [&](std::size_t at, int largest) {
      const char tens = value[at], ones = value[at + 1];
      if (tens < '0' || tens > '9' || ones < '0' || ones > '9') return -1;
      const int number = (tens - '0') * 10 + (ones - '0');
      return number <= largest ? number : -1;
    };
    // The size test comes first and makes the indexes 0 to 7 valid. It also refuses short forms
    // such as 9:05:00, which has seven characters.
    if (value.size() == 8 && value[2] == ':' && value[5] == ':') {
      const int hour = two_digits(0, 23), minute = two_digits(3, 59), second = two_digits(6, 59);
      // The result counts from midnight: 13:45:30 is 46800 + 2700 + 30 = 49530 seconds.
      if (hour >= 0 && minute >= 0 && second >= 0)
        return std::chrono::hours(hour) + std::chrono::minutes(minute) + std::chrono::seconds(second);
    }
    refuse(name, value, "is not valid",
           "it takes a time of day HH:MM:SS, two digits each, from 00:00:00 to 23:59:59");
    return std::nullopt;
  }

  // The file's name, "" when unset or when the file cannot serve (which is refused).
  std::string file(const char* name, FileUse use) {
    const std::string path = text(name);
    if (path.empty()) return path;
    const char* takes = use == FileUse::read ? "it takes a regular file"
                        : use == FileUse::write_or_device
                            ? "it takes a regular file, a character device such as /dev/null, or a new "
                              "name in a directory that exists"
                            : "it takes a regular file or a new name in a directory that exists";
    const std::string problem = file_problem(path, use);
    if (problem.empty()) return path;
    refuse(name, path, problem, takes);
    return "";
  }

 private:
  void refuse(const char* name, const std::string& value, const std::string& problem,
              const std::string& takes) {
    if (failed()) return;  // the first bad setting is the one reported
    error_ = std::string(name) + "=" + shown_quoted(value) + " " + problem + "; " + takes;
  }

  static const char* kind_of(mode_t mode) {
    if (S_ISDIR(mode)) return "is a directory";
    if (S_ISFIFO(mode)) return "is a FIFO";
    if (S_ISSOCK(mode)) return "is a socket";
    if (S_ISBLK(mode)) return "is a block device";
    if (S_ISCHR(mode)) return "is a character device";
    return "is not a regular file";
  }

  static std::string system_error(const char* what) {
    // Copied before the strings are built, since an allocation could change errno. For the same
    // reason, call this directly after the system call that failed.
    const int number = errno;
    return std::string(what) + " (" + std::strerror(number) + ")";
  }

  // Why the file cannot serve, "" when it can. Only stat and access: nothing here opens the file, so a
  // FIFO cannot block the check.
  static std::string file_problem(const std::string& path, FileUse use) {
    struct stat status {};
    // stat follows symbolic links, so a link is judged by the file it leads to.
    if (::stat(path.c_str(), &status) == 0) {
      const bool device_allowed = use == FileUse::write_or_device && S_ISCHR(status.st_mode);
      if (!S_ISREG(status.st_mode) && !device_allowed) return kind_of(status.st_mode);
      const int access = use == FileUse::read ? R_OK : W_OK;
      // AT_EACCESS tests with the effective user and group, which are the ones that count when the
      // file is opened; the default would test the real ones.
      if (::faccessat(AT_FDCWD, path.c_str(), access, AT_EACCESS) != 0)
        return system_error(use == FileUse::read ? "cannot be read" : "cannot be written");
      return "";
    }
    // Only ENOENT leaves room for a new file; other failures, such as a directory on the way that
    // may not be searched, are reported in the system's words.
    if (errno != ENOENT) return system_error("cannot be used");
    if (use == FileUse::read) return "does not exist";
    // file() has already returned for an empty path, so back() is valid. Without this test "new/"
    // would go on with "new" as its parent directory.
    if (path.back() == '/') return "names a directory that does not exist";
    // lstat does not follow the link, so success here after stat's ENOENT means that the name
    // exists but its target does not.
    if (::lstat(path.c_str(), &status) == 0) return "is a symbolic link to nothing";
    // A bare name such as out.wav has an empty parent path, which stands for the working
    // directory.
    std::filesystem::path directory = std::filesystem::path(path).parent_path();
    if (directory.empty()) directory = ".";
    if (::stat(directory.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
      return "is in a directory that does not exist";
    // Creating a file needs both write and search permission on its directory.
    if (::faccessat(AT_FDCWD, directory.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
      return system_error("cannot be created");
    return "";
  }

  // Held by reference: the lookup must outlive the Reader.
  const EnvironmentLookup& lookup_;
  std::string error_;
};

}  // namespace

std::optional<Settings> read_settings(const EnvironmentLookup& lookup, std::string& error) {
  Settings settings;
  Reader reader(lookup);
  settings.host = reader.choice("PRANKS_HOST", host_choices);
  // value_or falls back to the default that Settings declares, so defaults are changed there and
  // not here. A refused value also lands on it, but the check at the end then discards the whole
  // result.
  settings.sound = reader.choice("PRANKS_SOUND", sound_choices).value_or(settings.sound);
  settings.time_of_day = reader.time_of_day("PRANKS_TIME");
  settings.colours = reader.choice("PRANKS_COLOURS", colour_choices).value_or(settings.colours);
  settings.graphics = reader.choice("PRANKS_GRAPHICS", graphics_choices).value_or(settings.graphics);
  settings.font_path = reader.file("PRANKS_FONT", FileUse::read);
  settings.wav_path = reader.file("PRANKS_WAV", FileUse::write_or_device);
  settings.screen_out = reader.file("PRANKS_SCREEN_OUT", FileUse::write);
  settings.adapter = reader.choice("PRANKS_ADAPTER", adapter_choices);
  // Taken as it stands: a mistake in the key script is not noticed here.
  settings.keys = reader.text("PRANKS_KEYS");
  // Any non-empty value counts, even "0".
  settings.no_color = !reader.text("NO_COLOR").empty();
  if (reader.failed()) {
    error = reader.error();
    return std::nullopt;
  }
  return settings;
}

std::optional<Settings> read_settings(std::string& error) {
  // The temporary function made from this lambda lives until the call returns, which is as long as
  // the Reader's reference needs it.
  return read_settings([](const char* name) -> const char* { return std::getenv(name); }, error);
}

}  // namespace host
