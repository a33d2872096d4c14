#include "picshow/format/picture_pixels.h"
#include "picshow/tool/commands.h"
#include "picshow/tool/png_file.h"

namespace picshow::tool {

int run_unpack(std::span<const std::string> arguments, Streams& streams) {
  if (arguments.size() != 2 || arguments[0].starts_with('-') || arguments[1].starts_with('-'))
    return usage_error(streams, "unpack", "needs a picture file to read and a PNG file to write");
  const std::filesystem::path input = arguments[0];
  const std::filesystem::path output = arguments[1];

  std::string error;
  const auto bytes = read_executable_bytes(input, error);
  if (!bytes) return complain(streams, input, error, exit_bad_input);
  const LoadedPicture loaded(*bytes, error);
  if (!loaded.picture()) return complain(streams, input, error, exit_bad_input);
  const PictureFile& picture = *loaded.picture();
  const auto pixels = unpack_picture(picture, error);
  if (!pixels) return complain(streams, input, error, exit_bad_input);

  // Rows the data does not reach keep pixel value 0, as a viewer leaves the screen it cleared.
  std::vector<std::uint8_t> indices = pixels->pixels;
  indices.resize(std::size_t{pixels->width} * pixels->height, 0);
  if (!write_indexed_png(output, pixels->width, pixels->height, indices, pixel_colours(picture), error))
    return complain(streams, output, error, exit_output_failed);
  if (!pixels->complete())
    return complain(streams, input,
                    "the picture's data ends after " + std::to_string(pixels->complete_rows) + " of its " +
                        std::to_string(pixels->height) + " rows; the rest is written in colour 0",
                    exit_bad_input);
  return exit_done;
}

}  // namespace picshow::tool
