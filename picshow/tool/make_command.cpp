#include <cerrno>
#include <cstring>
#include <fstream>

#include "picshow/dos_viewer/dos_viewer.h"
#include "picshow/format/picture_pixels.h"
#include "picshow/format/picture_writer.h"
#include "picshow/tool/commands.h"
#include "picshow/tool/png_file.h"
#include "picshow/tool/quantise.h"

namespace picshow::tool {

namespace {

struct ColourName {
  std::string_view name;
  ColourChoice choice;
};

constexpr ColourName colour_names[] = {
    {"16", ColourChoice::sixteen},
    {"2", ColourChoice::two},
    {"256", ColourChoice::all_256},
    {"standard", ColourChoice::standard},
};

std::optional<ColourChoice> colour_choice(std::string_view name) {
  for (const ColourName& colours : colour_names)
    if (colours.name == name) return colours.choice;
  return std::nullopt;
}

}  // namespace

int run_make(std::span<const std::string> arguments, Streams& streams) {
  ColourChoice choice = ColourChoice::sixteen;
  std::vector<std::string> files;
  bool options_ended = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    std::string_view value;
    if (!options_ended && argument == "--") {
      options_ended = true;
      continue;
    }
    if (options_ended || argument.empty() || argument[0] != '-' || argument == "-") {
      files.push_back(argument);
      continue;
    }
    if (argument.starts_with("--colours=")) {
      value = std::string_view(argument).substr(10);
    } else if (argument == "--colours" || argument == "-c") {
      if (i + 1 == arguments.size()) return usage_error(streams, "make", "'" + argument + "' needs a value");
      value = arguments[++i];
    } else {
      return usage_error(streams, "make", "unknown option '" + argument + "'");
    }
    const auto chosen = colour_choice(value);
    if (!chosen)
      return usage_error(streams, "make",
                         "the colours are 16, 2, 256 or standard, not '" + std::string(value) + "'");
    choice = *chosen;
  }
  if (files.size() != 2) return usage_error(streams, "make", "needs a PNG file to read and a file to write");
  const std::filesystem::path input = files[0];
  const std::filesystem::path output = files[1];

  std::string error;
  const auto image = read_png(input, largest_picture_pixels, error);
  if (!image) return complain(streams, input, error, exit_bad_input);
  const auto picture = quantise(*image, choice, error);
  if (!picture) return complain(streams, input, error, exit_bad_input);
  const auto file = write_picture_file(*picture, dos_viewer(), error);
  if (!file) return complain(streams, input, error, exit_bad_input);

  std::ofstream out(output, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(file->data()), static_cast<std::streamsize>(file->size()));
  if (!out.flush())
    return complain(streams, output, std::string("cannot write it: ") + std::strerror(errno),
                    exit_output_failed);
  return exit_done;
}

}  // namespace picshow::tool
