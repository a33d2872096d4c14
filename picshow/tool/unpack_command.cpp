#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "picshow/format/picture_pixels.h"
#include "picshow/tool/commands.h"
#include "picshow/tool/png_file.h"

namespace picshow::tool {

namespace {

bool wants_ppm(const std::filesystem::path& path) {
  std::string extension = path.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  return extension == ".ppm";
}

// A binary PPM (P6): netpbm's plain form, for the tools that read it and for speed. Written a piece at a
// time, so that a large picture needs no second copy of itself in memory.
bool write_ppm(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height,
               std::span<const std::uint8_t> indices, std::span<const std::uint8_t> colours,
               std::string& error) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << "P6\n" << width << " " << height << "\n255\n";
  // Four bytes a colour, so that each pixel is one store; the fourth byte is overwritten by the next.
  std::array<std::uint32_t, 256> colour_words{};
  for (std::size_t colour = 0; colour < colours.size() / 3; ++colour)
    std::memcpy(&colour_words[colour], colours.data() + colour * 3, 3);
  constexpr std::size_t pixels_a_piece = std::size_t{1} << 14;
  std::vector<char> piece(pixels_a_piece * 3 + 1);
  for (std::size_t start = 0; start < indices.size() && file; start += pixels_a_piece) {
    const auto piece_indices = indices.subspan(start, std::min(pixels_a_piece, indices.size() - start));
    char* out = piece.data();
    for (const std::uint8_t index : piece_indices) {
      std::memcpy(out, &colour_words[index], 4);
      out += 3;
    }
    file.write(piece.data(), static_cast<std::streamsize>(piece_indices.size() * 3));
  }
  if (!file.flush()) {
    error = std::string("cannot write it: ") + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace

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
  auto pixels = unpack_picture(picture, error);
  if (!pixels) return complain(streams, input, error, exit_bad_input);

  // Rows the data does not reach keep pixel value 0, as a viewer leaves the screen it cleared.
  std::vector<std::uint8_t> indices = std::move(pixels->pixels);
  indices.resize(std::size_t{pixels->width} * pixels->height, 0);
  const auto colours = pixel_colours(picture);
  const bool written =
      wants_ppm(output) ? write_ppm(output, pixels->width, pixels->height, indices, colours, error)
                        : write_indexed_png(output, pixels->width, pixels->height, indices, colours, error);
  if (!written) return complain(streams, output, error, exit_output_failed);
  if (!pixels->complete())
    return complain(streams, input,
                    "the picture's data ends after " + std::to_string(pixels->complete_rows) + " of its " +
                        std::to_string(pixels->height) + " rows; the rest is written in colour 0",
                    exit_bad_input);
  return exit_done;
}

}  // namespace picshow::tool
