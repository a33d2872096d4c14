/*
 * Answers --help and --version from the texts a program hands in, and tells the caller whether the
 * run is already over. The answer is built as one string, written and flushed, and only then
 * counted as a success. A failed write becomes a message on stderr and status 1.
 */
#include "main/command_help.h"

#include <pranks_version.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace launch {

// The header's extern declaration gives this constant external linkage; without it, a const at
// namespace scope would be private to this source.
const std::string_view environment_help =
    "Environment (an empty value is the same as unset; a bad one ends the run with exit status 2):\n"
    "  PRANKS_HOST        terminal or headless (default: the terminal)\n"
    "  PRANKS_SOUND       on or off: the PC speaker on the sound card (default: on)\n"
    "  PRANKS_WAV         a file to record the speaker into, as WAV\n"
    "  PRANKS_FONT        a PSF font of 8 x 16 glyphs (default: console-setup's FullCyrSlav-VGA16)\n"
    "  PRANKS_COLOURS     24bit, 256 or 16: the terminal's colour depth (default: asked)\n"
    "  PRANKS_GRAPHICS    kitty, sixel, iterm, symbols or stand-ins: how pixels show (default: asked)\n"
    "  PRANKS_ADAPTER     the PC's display: vga, vga-mono, vga-no-11h, vga-no-10h-11h, ega,\n"
    "                     ega-mono-hercules, ega-mono, cga or hercules (default: vga)\n"
    "  NO_COLOR           any value: a monochrome PC\n"
    "  PRANKS_KEYS        headless: the key script, e.g. 'Down Enter wait 2s Esc'\n"
    "  PRANKS_SCREEN_OUT  headless: a file for the last screen\n"
    "  PRANKS_TIME        headless: HH:MM:SS, the time of day the PC starts at\n";

namespace {

// Whether all of `text` reached standard output: a full disk or a closed pipe is an error here, since
// a script that asked for the text must not take a part of it for all of it.
bool written(std::string_view text) {
  // fwrite may only fill the buffer, so a full disk can first show in fflush; ferror also catches
  // an error left by earlier output.
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0 &&
         !std::ferror(stdout);
}

}  // namespace

std::optional<int> answer_help_or_version(std::span<const std::string> arguments, const CommandHelp& help) {
  // The emptiness test has to come first, since front() on an empty span is undefined.
  if (arguments.empty() || (arguments.front() != "--help" && arguments.front() != "--version"))
    return std::nullopt;
  const bool version = arguments.front() == "--version";
  const std::string text = version
                               ? std::string(help.program_name) + " (" PRANKS_PACKAGE ") " PRANKS_VERSION "\n"
                               : std::string(help.text) + "\n" + std::string(environment_help) +
                                     "\nManual: " + std::string(help.manual) + "\n";
  if (written(text)) return 0;
  // Saved at once, because fprintf may itself change errno.
  const int failure = errno;
  // The name is a string_view, which need not end in a NUL, so its length is passed as the
  // precision.
  std::fprintf(stderr, "%.*s: cannot write the %s: %s\n", static_cast<int>(help.program_name.size()),
               help.program_name.data(), version ? "version" : "help", std::strerror(failure));
  return 1;
}

}  // namespace launch
