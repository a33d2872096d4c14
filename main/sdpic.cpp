#include "picshow/tool/sdpic.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "picshow/tool/commands.h"

namespace {

// `show` runs the picture on a host, and the hosts' libraries (the terminal's graphics, libvterm, SDL)
// would slow every other command's start: it lives in a program of its own beside this one.
constexpr const char* show_program_name = "sdpic-show";

// As a shell says a command it cannot run: 127 when the file is not there, 126 when it cannot run.
constexpr int exit_show_program_missing = 127;
constexpr int exit_show_program_failed = 126;

int run_show(std::span<const std::string> arguments, picshow::tool::Streams& streams) {
  std::error_code code;
  // The real file, not a link to it: the show program is installed beside it.
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", code);
  if (code)
    return picshow::tool::complain(streams, "/proc/self/exe",
                                   "cannot find sdpic's own file, beside which " +
                                       std::string(show_program_name) + " is: " + code.message(),
                                   exit_show_program_failed);
  const std::string program = (self.parent_path() / show_program_name).string();
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  streams.out.flush();
  execv(program.c_str(), argv.data());
  const int failure = errno;
  return picshow::tool::complain(streams, program,
                                 std::string("cannot run it to show the picture: ") + std::strerror(failure),
                                 failure == ENOENT ? exit_show_program_missing : exit_show_program_failed);
}

constexpr std::array host_commands{
    picshow::tool::Command{"show", "[/CGA|/EGA|/VGA|/HER] PICTURE.exe",
                           "show the picture as its viewer would, on the adapter the settings give, until a "
                           "key is pressed",
                           run_show},
};

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  picshow::tool::StandardStreams standard;
  const int exit_code = picshow::tool::sdpic_main(arguments, standard.streams, host_commands);
  // A report that did not reach its reader is a failure, as a full disk is for a file.
  if (const int failure = standard.out.flush(); failure != 0 && exit_code == picshow::tool::exit_done) {
    standard.err << "sdpic: cannot write the standard output: " << std::strerror(failure) << "\n";
    return picshow::tool::exit_output_failed;
  }
  return exit_code;
}
