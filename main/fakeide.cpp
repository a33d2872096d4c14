/*
 * Starts the fakeide program: its command line is first offered to the shared help and version
 * answer, and only a run that this leaves unanswered goes on to launch, with the terminal as its
 * host kind.
 */
#include "fakeide/shell/fakeide.h"

#include <string>
#include <vector>

#include "main/command_help.h"
#include "main/launch.h"

namespace {

constexpr launch::CommandHelp help{
    .program_name = "fakeide",
    .text =
        "Usage: fakeide\n"
        "       fakeide --help | --version\n"
        "A prank: a fake integrated development environment on the 80 x 25 colour text screen, whose\n"
        "pull-down menus run jokes instead of the commands they name. It takes no arguments and needs a\n"
        "terminal of at least 80 x 25.\n"
        "\n"
        "The keyboard does everything: arrows, Home, End, Enter, Esc, the hot letters and the WordStar\n"
        "keys. Esc on the menu bar ends it, with exit status 0.\n",
    .manual = "man 6 fakeide",
};

}  // namespace

int main(int argc, char** argv) {
  // Skips argv[0], so the first element is the first real argument, as the help check expects.
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  if (const auto answered = launch::answer_help_or_version(arguments, help)) return *answered;
  return launch::launch("fakeide", fakeide::run_fakeide, host::HostKind::terminal);
}
