// The commands of sdpic, and what they share: the messages and the reading of a picture file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "picshow/format/picture_file.h"
#include "picshow/tool/resample.h"
#include "picshow/tool/sdpic.h"

namespace picshow::tool {

int run_make(std::span<const std::string> arguments, Streams& streams);
int run_info(std::span<const std::string> arguments, Streams& streams);
int run_unpack(std::span<const std::string> arguments, Streams& streams);

// "sdpic: FILE: what" on the error stream; returns `exit_code`.
int complain(Streams& streams, const std::filesystem::path& file, const std::string& what, int exit_code);
// A command line the command cannot follow: "sdpic: COMMAND: what", and where to read more.
int usage_error(Streams& streams, std::string_view command, const std::string& what);

// A command's options: "--name=value" or "--name value", or the short name and its value.
struct OptionRule {
  std::string_view name;  // with its dashes
  std::string_view short_name;
  bool takes_value;
};

struct ParsedArguments {
  std::vector<std::pair<std::string_view, std::string>> options;  // name (as in its OptionRule) and value
  std::vector<std::string> files;                                 // "-" and all after "--" among them
};

// nullopt after a usage error, whose exit code goes to `exit_code`.
std::optional<ParsedArguments> parse_arguments(std::span<const std::string> arguments,
                                               std::span<const OptionRule> rules, Streams& streams,
                                               std::string_view command, int& exit_code);

// The longest side that a picture's 16-bit width and height hold.
inline constexpr std::uint32_t largest_picture_side = 65535;

// "WIDTHxHEIGHT", each a whole number from 1 to largest_picture_side, and no more pixels in all than
// largest_picture_pixels; nullopt for anything else.
std::optional<PixelSize> pixel_size_from(std::string_view text);

// The kinds of file sdpic writes.
enum class OutputFormat { png, ppm, executable };

// A name that picks a format: an output's extension (any case), or a value of --format.
struct FormatName {
  std::string_view name;
  OutputFormat format;
};

// What a command writes, and the names that choose it.
struct OutputFormats {
  std::string_view command;
  std::span<const FormatName> extensions;
  std::span<const FormatName> format_values;
};

// The format of `output`: `format_value`'s when given, else its extension's. nullopt after a message,
// with exit_bad_input to `exit_code`, when neither gives one, or when the output is the input or not
// a file that can be replaced; nothing is read or written then.
std::optional<OutputFormat> checked_output(const OutputFormats& formats, const std::filesystem::path& input,
                                           const std::filesystem::path& output,
                                           const std::optional<std::string>& format_value, Streams& streams,
                                           int& exit_code);

// Writes `output` through replace_file; on failure "sdpic: OUTPUT: <the system's reason>" and
// exit_output_failed.
int write_output(Streams& streams, const std::filesystem::path& output,
                 const std::function<int(int descriptor)>& write_contents);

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
