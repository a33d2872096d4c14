// Self-displaying pictures with the 16-bit viewer in them, for the DOS viewer's tests.
#pragma once

#include <cstdint>
#include <vector>

#include "picshow/format/picture_writer.h"

namespace picshow::dos {

// The writer's file for `picture` with the assembled viewer in place of whatever viewer it holds.
std::vector<std::uint8_t> viewer_file(const Picture& picture, bool packed = true);

// `file` with its picture data replaced by `data` and its executable header made to match.
std::vector<std::uint8_t> with_data(std::vector<std::uint8_t> file, const std::vector<std::uint8_t>& data);

// A word of the picture header, at its image offset.
void put_header_word(std::vector<std::uint8_t>& file, std::size_t image_offset, std::uint16_t value);

}  // namespace picshow::dos
