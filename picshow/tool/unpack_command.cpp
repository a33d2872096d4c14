#include <algorithm>
#include <array>
#include <cstring>

#include "picshow/format/picture_pixels.h"
#include "picshow/tool/commands.h"
#include "picshow/tool/output_file.h"
#include "picshow/tool/png_file.h"

namespace picshow::tool {

namespace {

constexpr FormatName image_extensions[] = {
    {".png", OutputFormat::png},
    {".ppm", OutputFormat::ppm},
    {".pnm", OutputFormat::ppm},
};
constexpr FormatName image_format_values[] = {
    {"png", OutputFormat::png},
    {"ppm", OutputFormat::ppm},
};
constexpr OutputFormats image_formats{"unpack", image_extensions, image_format_values};

constexpr OptionRule unpack_options[] = {{"--format", "", true}};

// A binary PPM (P6): netpbm's plain form, for the tools that read it and for speed. Unpacked and written
// a piece at a time, so that a picture of any size needs no room for the whole of it: rows the data does
// not reach are colour 0, as a viewer leaves the screen it cleared. What the data held goes to `rows`.
int write_ppm(int descriptor, const PictureFile& picture, std::span<const std::uint8_t> colours,
              UnpackedRows& rows) {
  const std::size_t width = picture.header.width;
  const std::size_t height = picture.header.height;
  const std::string head = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  if (const int failure =
          write_all(descriptor, std::span(reinterpret_cast<const std::uint8_t*>(head.data()), head.size()));
      failure != 0)
    return failure;
  // Four bytes a colour, so that each pixel is one store; the fourth byte is overwritten by the next.
  std::array<std::uint32_t, 256> colour_words{};
  for (std::size_t colour = 0; colour < colours.size() / 3; ++colour)
    std::memcpy(&colour_words[colour], colours.data() + colour * 3, 3);
  // Whole rows a piece, at least one.
  constexpr std::size_t piece_pixels = std::size_t{1} << 14;
  const std::size_t rows_a_piece = std::max<std::size_t>(1, piece_pixels / std::max<std::size_t>(width, 1));
  std::vector<std::uint8_t> piece(rows_a_piece * width * 3 + 1);
  std::uint8_t* out = piece.data();
  int failure = 0;
  const auto flush = [&] {
    failure = write_all(descriptor, std::span(piece.data(), out));
    out = piece.data();
    return failure == 0;
  };
  const auto add_row = [&](std::span<const std::uint8_t> row) {
    // Pointers of the loop's own, which its stores cannot be taken to change, stay in registers.
    const std::uint32_t* words = colour_words.data();
    std::uint8_t* at = out;
    for (const std::uint8_t index : row) {
      std::memcpy(at, &words[index], 4);
      at += 3;
    }
    out = at;
    return out + width * 3 < piece.data() + piece.size() || flush();
  };
  std::string error;
  rows = *unpack_rows(picture, add_row, error);
  const std::vector<std::uint8_t> unreached(width, 0);
  for (std::size_t row = rows.rows_reached; row < height && failure == 0; ++row) add_row(unreached);
  if (failure == 0 && out != piece.data()) flush();
  return failure;
}

}  // namespace

int run_unpack(std::span<const std::string> arguments, Streams& streams) {
  int exit_code = exit_done;
  const auto parsed = parse_arguments(arguments, unpack_options, streams, "unpack", exit_code);
  if (!parsed) return exit_code;
  if (parsed->files.size() != 2)
    return usage_error(streams, "unpack", "needs a picture file to read and an image file to write");
  const std::filesystem::path input = parsed->files[0];
  const std::filesystem::path output = parsed->files[1];
  std::optional<std::string> format_value;
  for (const auto& [name, value] : parsed->options) format_value = value;
  const auto format = checked_output(image_formats, input, output, format_value, streams, exit_code);
  if (!format) return exit_code;

  std::string error;
  const auto bytes = read_executable_bytes(input, error);
  if (!bytes) return complain(streams, input, error, exit_bad_input);
  const LoadedPicture loaded(std::move(*bytes), error);
  if (!loaded.picture()) return complain(streams, input, error, exit_bad_input);
  const PictureFile& picture = *loaded.picture();
  if (!fits_to_unpack(picture.header, error)) return complain(streams, input, error, exit_bad_input);

  const auto colours = pixel_colours(picture);
  std::optional<std::vector<std::uint8_t>> png;
  UnpackedRows rows;
  if (*format == OutputFormat::png) {
    auto pixels = unpack_picture(picture, error);
    if (!pixels) return complain(streams, input, error, exit_bad_input);
    // Rows the data does not reach keep pixel value 0, as a viewer leaves the screen it cleared.
    std::vector<std::uint8_t> indices = std::move(pixels->pixels);
    indices.resize(std::size_t{pixels->width} * pixels->height, 0);
    png = indexed_png(pixels->width, pixels->height, indices, colours, error);
    if (!png) return complain(streams, output, error, exit_output_failed);
    rows.complete_rows = pixels->complete_rows;
  }
  const int written = write_output(streams, output, [&](int descriptor) {
    return png ? write_all(descriptor, *png) : write_ppm(descriptor, picture, colours, rows);
  });
  if (written != exit_done) return written;
  if (rows.complete_rows != picture.header.height)
    return complain(streams, input,
                    "the picture's data ends after " + std::to_string(rows.complete_rows) + " of its " +
                        std::to_string(picture.header.height) + " rows; the rest is written in colour 0",
                    exit_bad_input);
  return exit_done;
}

}  // namespace picshow::tool
