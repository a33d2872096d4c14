#include "picshow/tool/png_file.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace picshow::tool {

namespace {

constexpr std::uint32_t largest_side = 65535;
constexpr std::size_t signature_bytes = 8;

// The image's resources go on every path, also when libpng gave up half way.
struct ImageGuard {
  png_image& image;
  ~ImageGuard() { png_image_free(&image); }
};

}  // namespace

std::optional<RgbaImage> read_png(const std::filesystem::path& path, std::size_t largest_pixels,
                                  std::string& error) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) {
    error = std::string("cannot open it: ") + std::strerror(errno);
    return std::nullopt;
  }
  png_byte signature[signature_bytes] = {};
  const std::size_t signature_read = std::fread(signature, 1, signature_bytes, file.get());
  if (signature_read == 0) {
    error = "the file is empty";
    return std::nullopt;
  }
  if (signature_read < signature_bytes || png_sig_cmp(signature, 0, signature_bytes) != 0) {
    error = "not a PNG file";
    return std::nullopt;
  }
  std::rewind(file.get());
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  const ImageGuard guard{image};
  if (!png_image_begin_read_from_stdio(&image, file.get())) {
    error = std::string("not a readable PNG file: ") + image.message;
    return std::nullopt;
  }
  if (image.width > largest_side || image.height > largest_side ||
      std::size_t{image.width} * image.height > largest_pixels) {
    error = "the image is too large: " + std::to_string(image.width) + " x " + std::to_string(image.height) +
            " pixels (at most 65535 a side and " + std::to_string(largest_pixels) + " in all)";
    return std::nullopt;
  }
  image.format = PNG_FORMAT_RGBA;
  RgbaImage result{.width = image.width, .height = image.height, .pixels = {}};
  result.pixels.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, result.pixels.data(), 0, nullptr)) {
    error = std::string("the PNG file is damaged: ") + image.message;
    return std::nullopt;
  }
  return result;
}

std::optional<std::vector<std::uint8_t>> indexed_png(std::uint32_t width, std::uint32_t height,
                                                     std::span<const std::uint8_t> indices,
                                                     std::span<const std::uint8_t> colours,
                                                     std::string& error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_RGB_COLORMAP;
  image.colormap_entries = static_cast<png_uint_32>(colours.size() / 3);
  const ImageGuard guard{image};
  // Asked first for the size, then written into room of that size.
  png_alloc_size_t size = 0;
  if (png_image_write_to_memory(&image, nullptr, &size, 0, indices.data(), 0, colours.data())) {
    std::vector<std::uint8_t> bytes(size);
    if (png_image_write_to_memory(&image, bytes.data(), &size, 0, indices.data(), 0, colours.data())) {
      bytes.resize(size);
      return bytes;
    }
  }
  error = std::string("cannot make the PNG image: ") + image.message;
  return std::nullopt;
}

}  // namespace picshow::tool
