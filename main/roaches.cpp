/*
 * Hands the roaches to the launcher as a resident program, after any request for help or the
 * version has been answered. The arguments go on unparsed, so run_roaches alone decides what the
 * delay is.
 */
#include "roaches/roaches.h"

#include <string>
#include <vector>

#include "main/command_help.h"
#include "main/launch.h"

namespace {

constexpr launch::CommandHelp help{
    .program_name = "roaches",
    .text =
        "Usage: roaches [SECONDS]\n"
        "       roaches --help | --version\n"
        "A prank: prints a banner and gives you your own shell under it, at your terminal's size. After\n"
        "the delay four cockroaches crawl over the top-left 80 x 25 cells of your terminal, clicking the\n"
        "speaker, for as long as that shell lives.\n"
        "\n"
        "SECONDS is the delay: decimal, or hexadecimal after a dollar sign ($A); without it, or with\n"
        "anything else, 30 seconds. Only the first argument counts.\n"
        "Leave by ending the shell (exit or Ctrl-D): roaches ends with the shell's exit status.\n",
    .manual = "man 6 roaches",
};

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> parameters(argv + 1, argv + argc);
  if (const auto answered = launch::answer_help_or_version(parameters, help)) return *answered;
  // Residence::resident is what makes launch pick the pty host on a terminal, or the shell window
  // in a window; without it the plain hosts would run.
  return launch::launch(
      "roaches", [&](pc::Machine& machine) { return roaches::run_roaches(machine, parameters); },
      host::HostKind::terminal, launch::Residence::resident);
}
