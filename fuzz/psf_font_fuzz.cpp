#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "host/common/font_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string error;
  const std::span<const unsigned char> bytes(data, size);
  const auto font = host::font_from_psf(bytes, error);
  if (!font && error.empty()) __builtin_trap();
  // The glyphs by Unicode character come from the same parse: both take the same files.
  error.clear();
  const auto glyphs = host::unicode_glyphs_from_psf(bytes, error);
  if (!glyphs && error.empty()) __builtin_trap();
  if (glyphs.has_value() != font.has_value()) __builtin_trap();
  return 0;
}
