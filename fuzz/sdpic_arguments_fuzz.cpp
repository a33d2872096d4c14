#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "picshow/format/picture_pixels.h"
#include "picshow/tool/commands.h"

namespace {

constexpr picshow::tool::OptionRule options[] = {
    {"--colours", "-c", true},
    {"--no-scale", "", false},
    {"--size", "", true},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Arguments split at NUL bytes, as the kernel hands them over.
  std::vector<std::string> arguments(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0)
      arguments.emplace_back();
    else
      arguments.back() += static_cast<char>(data[i]);
  }
  // A size is taken only within its bounds, and says itself again the same.
  for (const std::string& argument : arguments) {
    const auto pixels = picshow::tool::pixel_size_from(argument);
    if (!pixels) continue;
    if (pixels->width == 0 || pixels->height == 0 || pixels->width > picshow::tool::largest_picture_side ||
        pixels->height > picshow::tool::largest_picture_side ||
        std::size_t{pixels->width} * pixels->height > picshow::largest_picture_pixels)
      __builtin_trap();
    if (picshow::tool::pixel_size_from(std::to_string(pixels->width) + "x" +
                                       std::to_string(pixels->height)) != pixels)
      __builtin_trap();
  }
  picshow::tool::TextOut out;
  picshow::tool::TextOut err;
  picshow::tool::Streams streams{out, err};
  int exit_code = picshow::tool::exit_done;
  const auto parsed = picshow::tool::parse_arguments(arguments, options, streams, "make", exit_code);
  // Either every argument is accounted for, or the command line was refused with a message.
  if (!parsed) {
    if (exit_code != picshow::tool::exit_bad_input || !err.text().starts_with("sdpic: make: "))
      __builtin_trap();
    return 0;
  }
  std::size_t accounted = parsed->files.size();
  for (const auto& [name, value] : parsed->options) {
    const bool known = name == "--colours" || name == "--no-scale" || name == "--size";
    if (!known || (name == "--no-scale" && !value.empty())) __builtin_trap();
    accounted += 1;
  }
  if (accounted > arguments.size() || !err.text().empty()) __builtin_trap();
  return 0;
}
