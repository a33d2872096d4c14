#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "host/common/font_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string error;
  const auto font = host::font_from_psf(std::span<const unsigned char>(data, size), error);
  if (!font && error.empty()) __builtin_trap();
  return 0;
}
