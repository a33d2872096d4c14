/*
 * Prints a report on each picture file named on the command line. Each file is read whole, parsed
 * and unpacked once to count its complete rows, and its viewer code is compared with the one sdpic
 * writes. Whatever makes a file unreadable is found before the first line of its report, so such a
 * file gets only an error message, while a picture with missing rows gets its report and then a
 * complaint.
 */
#include <algorithm>
#include <cstdio>

#include "picshow/dos_viewer/dos_viewer.h"
#include "picshow/format/display_setup.h"
#include "picshow/format/picture_pixels.h"
#include "picshow/tool/commands.h"

namespace picshow::tool {

namespace {

std::string hex_word(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04Xh", value & 0xFFFF);
  return text;
}

std::string colour_kind(const PictureHeader& header) {
  switch (pixel_layout(header)) {
    case PixelLayout::one_plane:
      return "1 plane (2 colours: lit on black)";
    case PixelLayout::planar:
      return std::to_string(header.planes) + " planes (" + std::to_string(1u << header.planes) + " colours)";
    case PixelLayout::byte_per_pixel:
      break;
  }
  return std::to_string(header.planes) + " planes (a byte a pixel, 256 colours)";
}

// Which adapters show the picture, and how much of it, as the viewer sets them up.
std::string adapters_for(const PictureHeader& header) {
  struct Adapter {
    AdapterCode code;
    std::string_view name;
  };
  constexpr Adapter adapters[] = {{AdapterCode::vga, "VGA"},
                                  {AdapterCode::ega, "EGA"},
                                  {AdapterCode::cga, "CGA"},
                                  {AdapterCode::hercules, "Hercules"}};
  std::string text;
  for (const Adapter& adapter : adapters) {
    // Null where the adapter has no setup for this many planes; it is then left out of the list.
    const DisplaySetup* screen = display_setup_for(adapter.code, header.planes);
    if (screen == nullptr) continue;
    if (!text.empty()) text += ", ";
    text += adapter.name;
    // One side too long is enough. Each side is then limited on its own: a picture of 640 x 480 on
    // a screen of 640 x 350 gives "640 x 350".
    const bool cut = header.width > screen->width_pixels || header.height > screen->rows;
    if (cut)
      text += " (its top-left " + std::to_string(std::min(header.width, screen->width_pixels)) + " x " +
              std::to_string(std::min(header.height, screen->rows)) + ")";
  }
  return text;
}

int describe(const std::filesystem::path& path, Streams& streams) {
  std::string error;
  const auto bytes = read_executable_bytes(path, error);
  if (!bytes) return complain(streams, path, error, exit_bad_input);
  // Taken now, since the bytes are moved away on the next line.
  const std::size_t file_bytes = bytes->size();
  const LoadedPicture loaded(std::move(*bytes), error);
  if (!loaded.picture()) return complain(streams, path, error, exit_bad_input);
  const PictureFile& picture = *loaded.picture();
  const PictureHeader& header = picture.header;
  // Only counted: the pixels go nowhere.
  const auto rows = unpack_rows(
      picture, [](std::span<const std::uint8_t>) { return true; }, error);
  // No value here ends the report before it starts; data that merely runs out early still gives a
  // count, which is judged after the report.
  if (!rows) return complain(streams, path, error, exit_bad_input);

  // Clamped, because subspan must not start beyond the end; a load image shorter than
  // viewer_offset leaves an empty viewer.
  const auto viewer = picture.load_image.subspan(std::min(picture.load_image.size(), viewer_offset));
  const auto our_viewer = dos_viewer().subspan(viewer_offset);
  // Only the beginning is compared, as the file goes on after the viewer's code; the size test
  // comes first to keep std::equal within the file.
  const bool ours =
      viewer.size() >= our_viewer.size() && std::equal(our_viewer.begin(), our_viewer.end(), viewer.begin());
  TextOut& out = streams.out;
  out << path.string() << ": a self-displaying picture\n"
      << "  file:      " << file_bytes << " bytes\n"
      << "  picture:   " << header.width << " x " << header.height << ", " << colour_kind(header) << "\n"
      << "  lines:     " << line_length(header) << " bytes, "
      << (is_packed(header) ? "run-length packed" : "stored (packing " + std::to_string(header.packing) + ")")
      << "\n"
      << "  data:      " << picture.data.size() << " bytes at " << hex_word(viewer_data_offset) << ", "
      << rows->complete_rows << " of " << header.height << " rows whole\n"
      << "  shown on:  " << adapters_for(header) << "\n"
      << "  viewer:    " << (ours ? "the 8086 viewer that sdpic writes" : "its own code") << "\n"
      << "  mark:      " << hex_word(header.format_mark)
      << (header.format_mark == picture_format_mark
              ? ""
              : " (not the usual " + hex_word(picture_format_mark) + ")")
      << "\n"
      << "  creator:   \"" << creator_text(header) << "\"\n";
  const auto colours = pixel_colours(picture);
  if (header.planes != 1) {
    out << "  palette:  ";
    // An entry takes three bytes, and at most 16 are printed: 48 bytes list all 16, 768 bytes the
    // first 16 and then the dots.
    for (std::size_t entry = 0; entry < colours.size() / 3 && entry < 16; ++entry) {
      char text[10];
      std::snprintf(text, sizeof text, " #%02X%02X%02X", colours[entry * 3], colours[entry * 3 + 1],
                    colours[entry * 3 + 2]);
      out << text;
    }
    out << (colours.size() / 3 > 16 ? " ... (256 entries)\n" : "\n");
  }
  // The report stands even when rows are missing, but the exit code still tells a script that the
  // picture is not whole.
  if (rows->complete_rows != header.height)
    return complain(streams, path,
                    "the picture's data ends after " + std::to_string(rows->complete_rows) + " of its " +
                        std::to_string(header.height) + " rows",
                    exit_bad_input);
  return exit_done;
}

}  // namespace

int run_info(std::span<const std::string> arguments, Streams& streams) {
  if (arguments.empty()) return usage_error(streams, "info", "needs a picture file");
  int exit_code = exit_done;
  // Every argument is taken as a path, even one that starts with a dash. A bad file does not stop
  // the rest, and the greatest exit code is kept, so a later success cannot hide an earlier
  // failure as long as exit_done is the smallest.
  for (const std::string& argument : arguments) exit_code = std::max(exit_code, describe(argument, streams));
  return exit_code;
}

}  // namespace picshow::tool
