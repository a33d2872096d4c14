#include "main/launch.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "host/audio/sound.h"
#include "host/common/font_file.h"
#include "host/common/local_time.h"
#include "host/headless/headless_host.h"
#include "host/terminal/terminal_host.h"

namespace launch {

namespace {

std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// PRANKS_TIME=HH:MM:SS sets the headless machine's clock; otherwise it starts at the local time.
std::optional<pc::Nanos> headless_time_of_day(const char* program_name) {
  const std::string text = env("PRANKS_TIME");
  if (text.empty()) return host::local_time_of_day();
  unsigned hour = 0, minute = 0, second = 0;
  char tail = 0;
  if (std::sscanf(text.c_str(), "%2u:%2u:%2u%c", &hour, &minute, &second, &tail) != 3 || hour > 23 ||
      minute > 59 || second > 59) {
    std::fprintf(stderr, "%s: PRANKS_TIME=%s is not a time of day HH:MM:SS\n", program_name, text.c_str());
    return std::nullopt;
  }
  return std::chrono::hours(hour) + std::chrono::minutes(minute) + std::chrono::seconds(second);
}

int run_headless(const char* program_name, const host::Program& program) {
  std::string error;
  auto script = host::KeyScript::parse(env("PRANKS_KEYS"), error);
  if (!script) {
    std::fprintf(stderr, "%s: PRANKS_KEYS: %s\n", program_name, error.c_str());
    return 2;
  }
  const auto time_of_day = headless_time_of_day(program_name);
  if (!time_of_day) return 2;
  host::HeadlessHost headless(std::move(*script));
  headless.machine().set_time_of_day_at_power_on(*time_of_day);
  const int code = headless.run(program);
  if (const std::string path = env("PRANKS_SCREEN_OUT"); !path.empty()) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << host::screen_text(headless.machine().screen) << host::attribute_grid(headless.machine().screen);
    if (!out) std::fprintf(stderr, "%s: cannot write the screen to %s\n", program_name, path.c_str());
  }
  return code;
}

}  // namespace

int launch(const char* program_name, const host::Program& entry, host::HostKind default_host) {
  std::string error;
  const auto font = host::load_font_file(env("PRANKS_FONT"), error);
  if (!font) {
    std::fprintf(stderr, "%s: %s\n", program_name, error.c_str());
    return 2;
  }

  const host::HostKind kind = host::chosen_host(default_host);

  // What the sound and a program that has to stop at once have to say goes on stderr once the host has
  // put the terminal back: written while the terminal shows the program, it would land on its screen.
  std::vector<std::string> notes;
  const host::SoundMessages note = [&](const std::string& line) { notes.push_back(line); };
  std::string last_words;
  const host::Program program = [&](pc::Machine& machine) {
    machine.font = *font;
    // The sound goes before the machine does. Headless time jumps, so it can only be recorded.
    const host::SoundOutputs sound = host::attach_sound(
        machine,
        kind == host::HostKind::terminal ? host::SoundUse::play_and_record : host::SoundUse::record_only,
        note);
    try {
      return entry(machine);
    } catch (const pc::PowerOff& off) {
      last_words = off.message;
      throw;
    }
  };

  int code = 0;
  switch (kind) {
    case host::HostKind::headless:
      code = run_headless(program_name, program);
      break;
    case host::HostKind::terminal: {
      const host::Settings settings;
      host::TerminalHost terminal{settings};
      code = terminal.run(program);
      break;
    }
  }
  for (const std::string& line : notes) std::fprintf(stderr, "%s\n", line.c_str());
  if (!last_words.empty()) std::fprintf(stderr, "%s\n", last_words.c_str());
  return code;
}

}  // namespace launch
