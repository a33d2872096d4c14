#include "main/launch.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "host/audio/sound.h"
#include "host/common/font_file.h"
#include "host/common/local_time.h"
#include "host/headless/headless_host.h"
#include "host/pty/pty_host.h"
#include "host/terminal/terminal_host.h"
#include "host/window/shell_window_host.h"
#include "host/window/window_host.h"
#include "main/screen_out.h"

namespace launch {

namespace {

int run_headless(const char* program_name, const host::Settings& settings, const host::Program& program) {
  std::string error;
  auto script = host::KeyScript::parse(settings.keys, error);
  if (!script) {
    std::fprintf(stderr, "%s: PRANKS_KEYS: %s\n", program_name, error.c_str());
    return 2;
  }
  host::HeadlessHost headless(std::move(*script));
  headless.machine().set_time_of_day_at_power_on(settings.time_of_day.value_or(host::local_time_of_day()));
  int code = headless.run(program);
  if (!settings.screen_out.empty()) {
    std::string failure;
    if (const auto contents = screen_out_contents(settings.screen_out, headless.machine(), failure))
      failure = write_screen_out(settings.screen_out, *contents);
    if (!failure.empty()) {
      std::fprintf(stderr, "%s: cannot write the screen to PRANKS_SCREEN_OUT=%s: %s\n", program_name,
                   settings.screen_out.c_str(), failure.c_str());
      // A script that asked for the screen must not take the run for a success without it.
      if (code == 0) code = 1;
    }
  }
  return code;
}

}  // namespace

int launch(const char* program_name, const host::Program& entry, host::HostKind default_host,
           Residence residence) {
  // The settings and the font come first: what is wrong with them is said before anything is drawn.
  std::string error;
  const auto settings = host::read_settings(error);
  if (!settings) {
    std::fprintf(stderr, "%s: %s\n", program_name, error.c_str());
    return 2;
  }
  const auto font = host::load_font_file(settings->font_path, error);
  if (!font) {
    std::fprintf(stderr, "%s: %s%s\n", program_name,
                 settings->font_path.empty() ? "" : "PRANKS_FONT: ", error.c_str());
    return 2;
  }

  const host::HostKind kind = settings->host.value_or(default_host);
  const bool resident_in_shell = kind == host::HostKind::terminal && residence == Residence::resident;
  const bool resident_in_window = kind == host::HostKind::window && residence == Residence::resident;

  // What the sound and a program that has to stop at once have to say goes on stderr once the host has
  // put the terminal back: written while the terminal shows the program, it would land on its screen.
  std::vector<std::string> notes;
  const host::SoundMessages note = [&](const std::string& line) {
    notes.push_back(std::string(program_name) + ": " + line);
  };
  std::string last_words;
  std::string standard_output;
  const host::Program program = [&](pc::Machine& machine) {
    machine.font = *font;
    if (settings->adapter) machine.set_video_configuration(*settings->adapter);
    // The sound lives as long as the machine, so that a resident routine's outlives the program's
    // return. Headless time jumps, so it can only be recorded.
    const bool play = kind != host::HostKind::headless && settings->sound;
    machine.keep_attached(std::make_shared<host::SoundOutputs>(
        host::attach_sound(machine, play ? host::SoundUse::play_and_record : host::SoundUse::record_only,
                           settings->wav_path, note)));
    try {
      const int exit_code = entry(machine);
      standard_output = std::move(machine.standard_output);
      return exit_code;
    } catch (const pc::PowerOff& off) {
      standard_output = std::move(machine.standard_output);
      last_words = off.message;
      throw;
    }
  };

  int code = 0;
  if (resident_in_shell) {
    host::PtyHost pty{*settings, program_name};
    code = pty.run(program);
  } else if (kind == host::HostKind::terminal) {
    host::TerminalHost terminal{*settings, program_name};
    code = terminal.run(program);
  } else if (resident_in_window) {
    host::ShellWindowHost window{*settings, program_name};
    code = window.run(program);
  } else if (kind == host::HostKind::window) {
    host::WindowHost window{program_name};
    code = window.run(program);
  } else {
    code = run_headless(program_name, *settings, program);
  }
  // What the program printed through DOS comes out once the host has given the terminal back.
  std::fwrite(standard_output.data(), 1, standard_output.size(), stdout);
  std::fflush(stdout);
  for (const std::string& line : notes) std::fprintf(stderr, "%s\n", line.c_str());
  if (!last_words.empty()) std::fprintf(stderr, "%s\n", last_words.c_str());
  return code;
}

}  // namespace launch
