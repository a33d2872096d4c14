// How fast transfer_line unpacks: the shipped picture into four 640 × 480 planes, as a VGA holds them,
// and lines of single bytes, the packing's worst case.
#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "picshow/format/line_codec.h"
#include "picshow/format/picture_file.h"
#include "picshow/shipped/shipped_picture.h"

namespace {

// A row of 640 pixels at one bit each takes 80 bytes, so a plane holds 38400.
constexpr std::size_t plane_bytes = 80 * 480;

void unpack_shipped_picture(benchmark::State& state) {
  std::string error;
  const auto picture = picshow::read_picture_file(picshow::shipped_picture(), error);
  if (!picture) {
    state.SkipWithError(error.c_str());
    return;
  }
  std::vector<std::array<std::uint8_t, plane_bytes>> planes(4);
  for (auto _ : state) {
    // Each pass starts again at the head of the packed data. The lines follow each other as planes
    // 0 to 3 of one row, then the next row, and the count that transfer_line returns is what moves
    // the span to the next line.
    std::span<const std::uint8_t> data = picture->data;
    for (std::size_t row = 0; row < 480; ++row)
      for (std::size_t plane = 0; plane < 4; ++plane)
        data = data.subspan(
            picshow::transfer_line(data, true, 80, std::span(planes[plane]).subspan(row * 80, 80)));
    benchmark::DoNotOptimize(planes.data());
    benchmark::ClobberMemory();
  }
  // The rate counts unpacked bytes, 153600 a pass, not the packed ones read.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * plane_bytes * 4));
  state.counters["packed_bytes"] = static_cast<double>(picture->data.size());
}
BENCHMARK(unpack_shipped_picture);

void unpack_single_bytes(benchmark::State& state) {
  std::vector<std::uint8_t> line(80);
  // Since 37 and 192 share no factor, all 80 values differ and no two neighbours form a run; each
  // also stays below C0h: i = 5 gives 185, i = 6 gives 30.
  for (std::size_t i = 0; i < line.size(); ++i) line[i] = static_cast<std::uint8_t>(i * 37 % 0xC0);
  std::vector<std::uint8_t> packed;
  picshow::pack_line(line, packed);
  std::vector<std::uint8_t> screen(80);
  for (auto _ : state) {
    benchmark::DoNotOptimize(picshow::transfer_line(packed, true, 80, screen));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * 80));
}
BENCHMARK(unpack_single_bytes);

}  // namespace
