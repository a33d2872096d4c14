/*
 * Encodes a packed RGB picture as PNG bytes by running libpng's simplified writer twice, first to
 * learn the size and then to fill a string of that size. Failures return nullopt with the reason
 * in `error`.
 */
#include "host/monitor/png_picture.h"

#include <png.h>

#include <cstring>

namespace host {

namespace {

// Frees what libpng's simplified interface keeps, on every path.
struct ImageGuard {
  png_image& image;
  ~ImageGuard() { png_image_free(&image); }
};

}  // namespace

std::optional<std::string> png_bytes(const AdapterPicture& picture, std::string& error) {
  // libpng is not told the buffer's length and reads width x height x 3 bytes, so 720 x 400 needs
  // exactly 864000.
  if (picture.width <= 0 || picture.height <= 0 ||
      picture.rgb.size() !=
          static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 3) {
    error = "no picture to write";
    return std::nullopt;
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  image.format = PNG_FORMAT_RGB;
  const ImageGuard guard{image};
  png_alloc_size_t size = 0;
  // The first call only measures.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, picture.rgb.data(), 0, nullptr)) {
    error = image.message;
    return std::nullopt;
  }
  std::string bytes(size, '\0');
  if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, picture.rgb.data(), 0, nullptr)) {
    error = image.message;
    return std::nullopt;
  }
  // The second call sets `size` to the bytes it really wrote.
  bytes.resize(size);
  return bytes;
}

}  // namespace host
