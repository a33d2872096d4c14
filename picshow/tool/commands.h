// The commands of sdpic, and what they share: the messages and the reading of a picture file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "picshow/format/picture_file.h"
#include "picshow/tool/sdpic.h"

namespace picshow::tool {

int run_make(std::span<const std::string> arguments, Streams& streams);
int run_info(std::span<const std::string> arguments, Streams& streams);
int run_unpack(std::span<const std::string> arguments, Streams& streams);

// "sdpic: FILE: what" on the error stream; returns `exit_code`.
int complain(Streams& streams, const std::filesystem::path& file, const std::string& what, int exit_code);
// A command line the command cannot follow: the problem and where to read more.
int usage_error(Streams& streams, std::string_view command, const std::string& what);

// A self-displaying picture file read whole: the bytes and the picture in them.
class LoadedPicture {
 public:
  LoadedPicture(std::vector<std::uint8_t> bytes, std::string& error);
  LoadedPicture(const LoadedPicture&) = delete;
  LoadedPicture& operator=(const LoadedPicture&) = delete;
  const std::optional<PictureFile>& picture() const { return picture_; }

 private:
  std::vector<std::uint8_t> bytes_;
  std::optional<PictureFile> picture_;
};

// The file at `path` if it can be a DOS executable (at most 65535 pages of 512 bytes); nullopt with
// `error` set otherwise.
std::optional<std::vector<std::uint8_t>> read_executable_bytes(const std::filesystem::path& path,
                                                               std::string& error);

}  // namespace picshow::tool
