// One line of picture data, run-length packed as PCX files pack theirs (packing 2) or stored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace picshow {

// One line of `line_length` bytes from `data`, packed (run-length, packing 2) or stored; the first
// destination.size() of them (the copy length) are written to `destination`, the surplus dropped.
// Returns the data bytes the line took; stops at the end of `data` (a line cut short is kept as far as it
// goes). A run byte C0h (count 0) takes its value byte and produces nothing; a run that would cross the
// line's end is cut there, its surplus dropped.
std::size_t transfer_line(std::span<const std::uint8_t> data, bool packed, std::size_t line_length,
                          std::span<std::uint8_t> destination);

struct LineTransfer {
  std::size_t taken = 0;     // data bytes the line took
  std::size_t produced = 0;  // bytes of the line it gave, `line_length` unless the data ended first
};
// transfer_line, telling also how far the line got.
LineTransfer transfer_line_counted(std::span<const std::uint8_t> data, bool packed, std::size_t line_length,
                                   std::span<std::uint8_t> destination);

// Appends `line` packed: runs of up to 63 equal bytes, a single byte below C0h as itself, a single byte
// of C0h or above as a run of one.
void pack_line(std::span<const std::uint8_t> line, std::vector<std::uint8_t>& out);

}  // namespace picshow
