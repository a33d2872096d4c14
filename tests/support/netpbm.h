// PNG files read back by netpbm's pngtopnm, an independent decoder, as RGB pixels.
#pragma once

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

struct DecodedImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // three bytes a pixel, row by row
};

inline bool have_pngtopnm() {
  return std::system("command -v pngtopnm >/dev/null 2>&1") == 0;
}

// The pixels of the PNG at `png`, through a PPM (P6, maxval 255) beside it; nullopt if pngtopnm fails
// or writes something else.
inline std::optional<DecodedImage> decoded_by_pngtopnm(const std::filesystem::path& png) {
  const std::filesystem::path ppm = png.string() + ".ppm";
  if (std::system(("pngtopnm '" + png.string() + "' > '" + ppm.string() + "' 2>/dev/null").c_str()) != 0)
    return std::nullopt;
  std::ifstream in(ppm, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
  std::size_t at = 0;
  const auto number = [&] {
    while (at < bytes.size() && std::isspace(bytes[at])) ++at;
    int value = 0;
    while (at < bytes.size() && std::isdigit(bytes[at])) value = value * 10 + (bytes[at++] - '0');
    return value;
  };
  if (bytes.size() < 2 || bytes[0] != 'P' || bytes[1] != '6') return std::nullopt;
  at = 2;
  DecodedImage image;
  image.width = number();
  image.height = number();
  if (number() != 255) return std::nullopt;
  ++at;  // the one whitespace before the pixels
  if (at > bytes.size()) return std::nullopt;
  image.rgb.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end());
  return image;
}

}  // namespace testing_support
