/*
 * Reads PNG files into RGBA pixels and encodes indexed pixels as PNG bytes, both through libpng
 * functions looked up at run time. Reading goes from cheap to costly: the signature is compared
 * before the library is opened, and the size is judged from the header before room is made for the
 * pixels. Both directions work on a zeroed png_image whose resources a guard gives back at each
 * return. Failures come back as nullopt, with the reason in `error`.
 */
#include "picshow/tool/png_file.h"

#include <png.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "picshow/tool/opened_library.h"

namespace picshow::tool {

namespace {

constexpr const char* png_library = PRANKS_LIBPNG_LIBRARY;
constexpr std::uint32_t largest_side = 65535;
constexpr std::array<png_byte, 8> png_signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// libpng, and zlib with it, is opened only when a PNG file is read or made: loading the two would add a
// sixth to the start of the commands that need neither (unpacking to PPM, `info`).
struct Png {
  decltype(&png_image_begin_read_from_stdio) begin_read_from_stdio;
  decltype(&png_image_finish_read) finish_read;
  decltype(&png_image_write_to_memory) write_to_memory;
  decltype(&png_image_free) free;
};

const Png* open_png(std::string& error) {
  // The static is filled on the first call only, so later calls, for reading or writing, share one
  // opened library and one table of functions.
  static const auto opened = OpenedLibrary<Png>::open(png_library, [](void* library, Png& functions) {
    return find_function(library, "png_image_begin_read_from_stdio", functions.begin_read_from_stdio) &&
           find_function(library, "png_image_finish_read", functions.finish_read) &&
           find_function(library, "png_image_write_to_memory", functions.write_to_memory) &&
           find_function(library, "png_image_free", functions.free);
  });
  return opened.get("the PNG library", error);
}

// The image's resources go on every path, also when libpng gave up half way.
struct ImageGuard {
  const Png& png;
  png_image& image;
  ~ImageGuard() { png.free(&image); }
};

}  // namespace

std::optional<RgbaImage> read_png(const std::filesystem::path& path, std::size_t largest_pixels,
                                  std::string& error) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) {
    error = std::string("cannot open it: ") + std::strerror(errno);
    return std::nullopt;
  }
  // Zeroed first, so that a file shorter than eight bytes leaves zeros at the end, which differ
  // from the signature, and is reported as not a PNG file.
  std::array<png_byte, png_signature.size()> signature{};
  const std::size_t signature_read = std::fread(signature.data(), 1, signature.size(), file.get());
  if (signature_read == 0) {
    error = "the file is empty";
    return std::nullopt;
  }
  if (signature != png_signature) {
    error = "not a PNG file";
    return std::nullopt;
  }
  const Png* png = open_png(error);
  if (png == nullptr) return std::nullopt;
  // libpng checks the signature itself, so it must start again from the first byte.
  std::rewind(file.get());
  png_image image;
  // Zeroing leaves `opaque` null, with which png_image_free does nothing; the guard may therefore
  // run even if libpng never allocated anything.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  const ImageGuard guard{*png, image};
  if (!png->begin_read_from_stdio(&image, file.get())) {
    error = std::string("not a readable PNG file: ") + image.message;
    return std::nullopt;
  }
  // The sides are tested first, so the product is at most 65535 x 65535 = 4294836225, which fits
  // even 32 bits.
  if (image.width > largest_side || image.height > largest_side ||
      std::size_t{image.width} * image.height > largest_pixels) {
    error = "the image is too large: " + std::to_string(image.width) + " x " + std::to_string(image.height) +
            " pixels (at most 65535 a side and " + std::to_string(largest_pixels) + " in all)";
    return std::nullopt;
  }
  // Set between the two calls: begin_read put the file's own format here, and both PNG_IMAGE_SIZE
  // and finish_read go by the new one. At four bytes a pixel, 640 x 480 takes 1228800 bytes.
  image.format = PNG_FORMAT_RGBA;
  RgbaImage result{.width = image.width, .height = image.height, .pixels = {}};
  result.pixels.resize(PNG_IMAGE_SIZE(image));
  if (!png->finish_read(&image, nullptr, result.pixels.data(), 0, nullptr)) {
    error = std::string("the PNG file is damaged: ") + image.message;
    return std::nullopt;
  }
  return result;
}

// Only bare pointers reach libpng, so the caller must see to it that `indices` holds width x
// height bytes, each below the number of colours.
std::optional<std::vector<std::uint8_t>> indexed_png(std::uint32_t width, std::uint32_t height,
                                                     std::span<const std::uint8_t> indices,
                                                     std::span<const std::uint8_t> colours,
                                                     std::string& error) {
  const Png* png = open_png(error);
  if (png == nullptr) return std::nullopt;
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_RGB_COLORMAP;
  // Three bytes a colour: 48 bytes of `colours` make 16 entries.
  image.colormap_entries = static_cast<png_uint_32>(colours.size() / 3);
  const ImageGuard guard{*png, image};
  // Asked first for the size, then written into room of that size.
  png_alloc_size_t size = 0;
  if (png->write_to_memory(&image, nullptr, &size, 0, indices.data(), 0, colours.data())) {
    std::vector<std::uint8_t> bytes(size);
    if (png->write_to_memory(&image, bytes.data(), &size, 0, indices.data(), 0, colours.data())) {
      // The second call sets `size` to the bytes it really wrote.
      bytes.resize(size);
      return bytes;
    }
  }
  error = std::string("cannot make the PNG image: ") + image.message;
  return std::nullopt;
}

}  // namespace picshow::tool
