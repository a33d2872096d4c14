#include "picshow/tool/commands.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

namespace picshow::tool {

int complain(Streams& streams, const std::filesystem::path& file, const std::string& what, int exit_code) {
  streams.err << "sdpic: " << file.string() << ": " << what << "\n";
  return exit_code;
}

int usage_error(Streams& streams, std::string_view command, const std::string& what) {
  streams.err << "sdpic" << (command.empty() ? "" : " ") << command << ": " << what << "\n"
              << "Try 'sdpic --help' for more information.\n";
  return exit_bad_input;
}

LoadedPicture::LoadedPicture(std::vector<std::uint8_t> bytes, std::string& error)
    : bytes_(std::move(bytes)), picture_(read_picture_file(bytes_, error)) {}

std::optional<std::vector<std::uint8_t>> read_executable_bytes(const std::filesystem::path& path,
                                                               std::string& error) {
  std::error_code code;
  if (std::filesystem::is_directory(path, code)) {
    error = "is a directory";
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = std::string("cannot open it: ") + std::strerror(errno);
    return std::nullopt;
  }
  const std::uintmax_t size = std::filesystem::file_size(path, code);
  if (!code && size > largest_executable_bytes) {
    error = "the file's " + std::to_string(size) + " bytes are more than a DOS executable can hold";
    return std::nullopt;
  }
  // Read in pieces, so that a file that is not a regular one (a pipe) is limited as well; a regular file
  // comes whole in its first piece, straight into the bytes.
  const std::size_t piece_bytes =
      std::max<std::size_t>(code ? 0 : static_cast<std::size_t>(size) + 1, 1 << 16);
  std::vector<std::uint8_t> bytes;
  while (in) {
    const std::size_t at = bytes.size();
    bytes.resize(at + piece_bytes);
    in.read(reinterpret_cast<char*>(bytes.data() + at), static_cast<std::streamsize>(piece_bytes));
    bytes.resize(at + static_cast<std::size_t>(in.gcount()));
    if (bytes.size() > largest_executable_bytes) {
      error = "the file is larger than a DOS executable can be";
      return std::nullopt;
    }
  }
  if (in.bad()) {
    error = "cannot read it";
    return std::nullopt;
  }
  return bytes;
}

}  // namespace picshow::tool
