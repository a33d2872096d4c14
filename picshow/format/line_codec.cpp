#include "picshow/format/line_codec.h"

#include <algorithm>
#include <cstring>

#include "picshow/format/layout.h"

namespace picshow {

namespace {

// Lines up to this long unpack through a scratch line with room to spare behind it, so that a run is
// written with whole 8-byte stores that may reach past its end: most runs are a few bytes long, where a
// call of memset costs more than the filling. The scratch line then goes to the destination in one copy.
constexpr std::size_t scratch_line_bytes = 1024;
constexpr std::size_t scratch_slack = longest_run + 8;

LineTransfer unpack_through_scratch(const std::uint8_t* in, std::size_t in_size, std::size_t line_length,
                                    std::uint8_t* out, std::size_t copy_length) {
  std::uint8_t scratch[scratch_line_bytes + scratch_slack];
  std::size_t read = 0;
  std::size_t produced = 0;
  while (produced < line_length && read < in_size) {
    const std::uint8_t byte = in[read++];
    if (byte < run_flag) {
      scratch[produced++] = byte;
      continue;
    }
    // A run byte at the very end of the data has no value to repeat: the line ends there.
    if (read == in_size) break;
    const std::uint64_t word = in[read++] * 0x0101'0101'0101'0101u;
    const std::size_t count = byte & run_count_mask;
    std::memcpy(scratch + produced, &word, sizeof word);
    for (std::size_t at = sizeof word; at < count; at += sizeof word)
      std::memcpy(scratch + produced + at, &word, sizeof word);
    produced += count;
  }
  // A run that would cross the line's end is cut there.
  produced = std::min(produced, line_length);
  std::copy_n(scratch, std::min(produced, copy_length), out);
  return {.taken = read, .produced = produced};
}

// Longer lines: straight into the destination, the bytes beyond the copy length only counted.
LineTransfer unpack_in_place(const std::uint8_t* in, std::size_t in_size, std::size_t line_length,
                             std::uint8_t* out, std::size_t copy_length) {
  std::size_t read = 0;
  std::size_t produced = 0;
  while (produced < line_length && read < in_size) {
    const std::uint8_t byte = in[read++];
    if (byte < run_flag) {
      if (produced < copy_length) out[produced] = byte;
      ++produced;
      continue;
    }
    if (read == in_size) break;
    const std::uint8_t value = in[read++];
    const std::size_t count = std::min<std::size_t>(byte & run_count_mask, line_length - produced);
    if (produced < copy_length) std::memset(out + produced, value, std::min(count, copy_length - produced));
    produced += count;
  }
  return {.taken = read, .produced = produced};
}

}  // namespace

LineTransfer transfer_line_counted(std::span<const std::uint8_t> data, bool packed, std::size_t line_length,
                                   std::span<std::uint8_t> destination) {
  const std::size_t copy_length = std::min(line_length, destination.size());
  if (!packed) {
    const std::size_t taken = std::min(line_length, data.size());
    std::copy_n(data.begin(), std::min(copy_length, taken), destination.begin());
    return {.taken = taken, .produced = taken};
  }
  if (line_length <= scratch_line_bytes)
    return unpack_through_scratch(data.data(), data.size(), line_length, destination.data(), copy_length);
  return unpack_in_place(data.data(), data.size(), line_length, destination.data(), copy_length);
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
