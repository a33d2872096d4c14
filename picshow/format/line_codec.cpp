#include "picshow/format/line_codec.h"

#include <algorithm>
#include <cstring>

namespace picshow {

namespace {

constexpr std::uint8_t run_flag = 0xC0;
constexpr std::uint8_t run_count_mask = 0x3F;
constexpr std::size_t longest_run = 63;

}  // namespace

LineTransfer transfer_line_counted(std::span<const std::uint8_t> data, bool packed, std::size_t line_length,
                                   std::span<std::uint8_t> destination) {
  const std::size_t copy_length = std::min(line_length, destination.size());
  if (!packed) {
    const std::size_t taken = std::min(line_length, data.size());
    std::copy_n(data.begin(), std::min(copy_length, taken), destination.begin());
    return {.taken = taken, .produced = taken};
  }
  const std::uint8_t* const in = data.data();
  const std::size_t in_size = data.size();
  std::uint8_t* const out = destination.data();
  std::size_t read = 0;
  std::size_t produced = 0;
  while (produced < line_length && read < in_size) {
    const std::uint8_t byte = in[read++];
    if (byte < run_flag) {
      if (produced < copy_length) out[produced] = byte;
      ++produced;
      continue;
    }
    // A run byte at the very end of the data has no value to repeat: the line ends there.
    if (read == in_size) break;
    const std::uint8_t value = in[read++];
    const std::size_t count = std::min<std::size_t>(byte & run_count_mask, line_length - produced);
    if (produced < copy_length) std::memset(out + produced, value, std::min(count, copy_length - produced));
    produced += count;
  }
  return {.taken = read, .produced = produced};
}

std::size_t transfer_line(std::span<const std::uint8_t> data, bool packed, std::size_t line_length,
                          std::span<std::uint8_t> destination) {
  return transfer_line_counted(data, packed, line_length, destination).taken;
}

void pack_line(std::span<const std::uint8_t> line, std::vector<std::uint8_t>& out) {
  std::size_t start = 0;
  while (start < line.size()) {
    const std::uint8_t value = line[start];
    std::size_t end = start + 1;
    while (end < line.size() && end - start < longest_run && line[end] == value) ++end;
    const std::size_t count = end - start;
    if (count == 1 && value < run_flag) {
      out.push_back(value);
    } else {
      out.push_back(static_cast<std::uint8_t>(run_flag | count));
      out.push_back(value);
    }
    start = end;
  }
}

}  // namespace picshow
