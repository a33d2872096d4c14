// The settings a person gives the programs through the environment. They are read once, strictly and
// all in the same way, before anything is drawn: a bad value is a clear message and exit code 2. An
// empty value counts as unset, as NO_COLOR's own definition has it; every file that a setting names is
// checked here, so that a FIFO or a directory is refused before a host takes the terminal.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "pc/time.h"
#include "pc/video/configuration.h"

namespace host {

enum class HostKind { terminal, headless, window };

// The colour depth of the terminal host: asked of the terminal unless a setting forces it.
enum class ColourSetting { ask, direct, indexed_256, indexed_16 };

// How the terminal host shows pixels (graphics modes, loaded font patterns): asked of the terminal
// unless a setting forces a protocol, colour symbols, or stand-in characters for font patterns.
enum class GraphicsSetting { ask, kitty, sixel, iterm, symbols, stand_ins };

struct Settings {
  std::optional<HostKind> host;  // PRANKS_HOST: terminal, headless, window; unset: the program's default
  bool sound = true;             // PRANKS_SOUND: on, off
  std::string wav_path;          // PRANKS_WAV: a file to record the speaker into
  std::string font_path;         // PRANKS_FONT: a console-setup PSF font of 8 x 16
  std::string keys;              // PRANKS_KEYS: the headless host's key script
  std::string screen_out;        // PRANKS_SCREEN_OUT: where the headless host writes the last screen
  std::optional<pc::Nanos> time_of_day;        // PRANKS_TIME: HH:MM:SS, the headless machine's start
  ColourSetting colours = ColourSetting::ask;  // PRANKS_COLOURS: 24bit, 256, 16
  GraphicsSetting graphics =
      GraphicsSetting::ask;  // PRANKS_GRAPHICS: kitty, sixel, iterm, symbols, stand-ins
  bool no_color = false;     // NO_COLOR, with any value: the monochrome adapter's look
  // PRANKS_ADAPTER: the display hardware of the virtual PC (pc::video::configurations names them);
  // unset: the VGA in colour that the host makes.
  std::optional<pc::video::Configuration> adapter;
};

// The value of an environment variable, null when it is unset.
using EnvironmentLookup = std::function<const char*(const char* name)>;

// Reads every setting from the environment; nullopt with a message in `error` (one line that names the
// variable and the values it takes) for a bad value or a file that cannot serve.
std::optional<Settings> read_settings(std::string& error);
std::optional<Settings> read_settings(const EnvironmentLookup& lookup, std::string& error);

}  // namespace host
