/*
 * Turns a PNG into a self-displaying DOS executable: the image is read, scaled if needed, reduced
 * to the chosen colours and joined with the DOS viewer. Options, the number of files and the
 * output's name are checked before the PNG is read. The finished file is held in memory before
 * write_output is called, so a failure in an earlier step leaves an existing output as it was. The
 * screen to fit depends on the colours, through planes_for and largest_screen_for.
 */
#include <algorithm>

#include "picshow/dos_viewer/dos_viewer.h"
#include "picshow/format/display_setup.h"
#include "picshow/format/picture_pixels.h"
#include "picshow/format/picture_writer.h"
#include "picshow/tool/commands.h"
#include "picshow/tool/output_file.h"
#include "picshow/tool/png_file.h"
#include "picshow/tool/quantise.h"
#include "picshow/tool/resample.h"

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

// A DOS program, whatever its name: DOS runs a file that begins with "MZ" as one, also as a .COM.
constexpr FormatName program_extensions[] = {
    {".exe", OutputFormat::executable},
    {".com", OutputFormat::executable},
};
// With --format=exe the output may have any extension.
constexpr FormatName program_format_values[] = {{"exe", OutputFormat::executable}};
constexpr OutputFormats program_formats{"make", program_extensions, program_format_values};

// run_make takes a name it has not tested for as --format, so a new option here needs its own
// branch there.
constexpr OptionRule make_options[] = {
    {"--colours", "-c", true},
    {"--size", "", true},
    {"--no-scale", "", false},
    {"--format", "", true},
};

std::optional<ColourChoice> colour_choice(std::string_view name) {
  for (const ColourName& colours : colour_names)
    if (colours.name == name) return colours.choice;
  return std::nullopt;
}

// The largest screen that shows pictures of `planes` planes, on any adapter the viewer knows.
PixelSize largest_screen_for(std::uint16_t planes) {
  // Compared by area, so that 640 x 480 would beat 720 x 348 (307200 pixels to 250560); between
  // equals the first stays.
  PixelSize largest;
  for (const DisplaySetup& setup : display_setups)
    if (planes >= setup.fewest_planes && planes <= setup.most_planes &&
        std::uint64_t{setup.width_pixels} * setup.rows > std::uint64_t{largest.width} * largest.height)
      largest = {setup.width_pixels, setup.rows};
  return largest;
}

std::string size_text(PixelSize size) {
  return std::to_string(size.width) + " x " + std::to_string(size.height);
}

// The defaults are what a command line without options gets: 16 colours, fitted to the screen.
struct MakeSettings {
  ColourChoice choice = ColourChoice::sixteen;
  std::optional<PixelSize> size;
  bool scaled = true;
  std::optional<std::string> format_value;
};

}  // namespace

int run_make(std::span<const std::string> arguments, Streams& streams) {
  int exit_code = exit_done;
  const auto parsed = parse_arguments(arguments, make_options, streams, "make", exit_code);
  if (!parsed) return exit_code;
  MakeSettings settings;
  // Options apply in order, so the last of a repeated one wins, though a bad --size or --colours
  // before it still ends the command.
  for (const auto& [name, value] : parsed->options) {
    if (name == "--colours") {
      const auto chosen = colour_choice(value);
      if (!chosen)
        return usage_error(streams, "make", "the colours are 16, 2, 256 or standard, not '" + value + "'");
      settings.choice = *chosen;
    } else if (name == "--size") {
      settings.size = pixel_size_from(value);
      if (!settings.size)
        return usage_error(streams, "make",
                           "--size is WIDTHxHEIGHT, whole numbers from 1 to 65535 and at most " +
                               std::to_string(largest_picture_pixels) + " pixels in all, not '" + value +
                               "'");
    } else if (name == "--no-scale") {
      settings.scaled = false;
    } else {
      settings.format_value = value;
    }
  }
  // Tested after the loop, so that the order of the two options does not matter.
  if (settings.size && !settings.scaled)
    return usage_error(streams, "make", "--size and --no-scale cannot both be given");
  if (parsed->files.size() != 2)
    return usage_error(streams, "make", "needs a PNG file to read and a file to write");
  const std::filesystem::path input = parsed->files[0];
  const std::filesystem::path output = parsed->files[1];
  // The format itself is not kept, as both tables of names lead to an executable alone; the call
  // is made for its checks.
  if (!checked_output(program_formats, input, output, settings.format_value, streams, exit_code))
    return exit_code;

  std::string error;
  auto image = read_png(input, largest_picture_pixels, error);
  if (!image) return complain(streams, input, error, exit_bad_input);
  const PixelSize image_size{image->width, image->height};
  const PixelSize screen = largest_screen_for(planes_for(settings.choice));
  // A given --size is used as it is, even beyond the screen; without it the image is fitted, or
  // keeps its own size with --no-scale.
  const PixelSize size = settings.size     ? *settings.size
                         : settings.scaled ? fitted_size(image_size, screen)
                                           : image_size;
  // An image that already has the size skips both the resampling and the message. `image_size`
  // still holds the size before scaling, which the message needs.
  if (size != image_size) {
    image = resampled(*image, size);
    streams.err << "sdpic: " << input.string() << ": scaled " << size_text(image_size) << " to "
                << size_text(size) << (settings.size ? "" : " to fit " + size_text(screen)) << "\n";
  }
  const auto picture = quantise(*image, settings.choice, error);
  if (!picture) return complain(streams, input, error, exit_bad_input);
  const auto file = write_picture_file(*picture, dos_viewer(), error);
  if (!file) return complain(streams, input, error, exit_bad_input);
  // The lambda holds `file` by reference, which works because replace_file calls it before
  // write_output returns. Its result, 0 or an errno value, is what replace_file expects.
  return write_output(streams, output, [&](int descriptor) { return write_all(descriptor, *file); });
}

}  // namespace picshow::tool
