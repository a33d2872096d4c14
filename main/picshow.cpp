/*
 * Turns the command line into one run of the picture program. A request for help or the version is
 * answered first and ends the process with the code that answer carries, before settings or font
 * are read. Otherwise the arguments become a command tail, and launch calls the lambda with the
 * machine once a host is ready.
 */
#include "picshow/program/picshow.h"

#include <string>
#include <vector>

#include "main/command_help.h"
#include "main/launch.h"
#include "picshow/program/command_line.h"
#include "picshow/shipped/shipped_picture.h"

namespace {

constexpr launch::CommandHelp help{
    .program_name = "picshow",
    .text =
        "Usage: picshow [/CGA | /EGA | /VGA | /HER | /VER | ?]\n"
        "       picshow --help | --version\n"
        "A prank: shows a broken-screen picture as the display adapter would, until a key is pressed,\n"
        "then goes back to text mode. It needs a terminal of at least 80 x 25; its texts need none.\n"
        "\n"
        "  /CGA /EGA /VGA /HER  that adapter, without detection (four characters count, in any case)\n"
        "  /VER                 the picture's version text\n"
        "  ?                    the DOS program's help text, then its version text\n"
        "  anything else        the adapter detected\n"
        "Any key leaves the picture. Exit status: 0 shown or a text printed, 1 no graphics card, 2 the\n"
        "picture does not suit the adapter.\n",
    .manual = "man 6 picshow",
};

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  if (const auto answered = launch::answer_help_or_version(arguments, help)) return *answered;
  const std::string tail = picshow::command_tail(arguments);
  // The lambda holds `tail` by reference, which lasts because launch returns only after the host's
  // run is over. The terminal is only the default: a host named in the settings replaces it.
  return launch::launch(
      "picshow",
      [&](pc::Machine& machine) { return picshow::run_picshow(machine, tail, picshow::shipped_picture()); },
      host::HostKind::terminal);
}
