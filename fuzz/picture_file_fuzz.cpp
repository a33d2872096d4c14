#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "picshow/format/line_codec.h"
#include "picshow/format/picture_file.h"
#include "picshow/format/picture_pixels.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> file(data, size);
  std::string error;
  const auto picture = picshow::read_picture_file(file, error);
  if (!picture) {
    if (error.empty()) __builtin_trap();
  } else {
    // Every span the reader hands out lies inside the file.
    const auto inside = [&](std::span<const std::uint8_t> part) {
      return part.data() >= data && part.data() + part.size() <= data + size;
    };
    if (!inside(picture->load_image) || !inside(picture->palette) || !inside(picture->data)) __builtin_trap();
    const auto pixels = picshow::unpack_picture(*picture, error);
    if (pixels && (pixels->data_bytes_used > picture->data.size() || pixels->complete_rows > pixels->rows_reached()))
      __builtin_trap();
  }
  // The same bytes as one line of packed data, into a destination shorter than the line.
  std::vector<std::uint8_t> line(size / 2);
  const auto transfer = picshow::transfer_line_counted(file, true, size, line);
  if (transfer.taken > size || transfer.produced > size) __builtin_trap();
  return 0;
}
