// A WAV reader of the tests' own, written from the RIFF layout and independent of the code under test.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace audio_test {

struct WavContents {
  std::string error;  // empty when the file was read
  std::uintmax_t file_bytes = 0;
  std::string riff_id, wave_id;
  std::uint32_t riff_size = 0;
  std::uint32_t fmt_size = 0;
  std::uint16_t format_tag = 0;
  std::uint16_t channels = 0;
  std::uint32_t sample_rate_hz = 0;
  std::uint32_t byte_rate = 0;
  std::uint16_t block_align = 0;
  std::uint16_t bits_per_sample = 0;
  std::uint32_t data_size = 0;
  std::uint64_t data_offset = 0;
  std::vector<std::int16_t> pcm;  // the first channel's samples
  std::vector<double> samples;    // the same, scaled to [-1, 1)
};

// Walks the chunks from the start, skipping those it does not know.
WavContents read_wav(const std::filesystem::path& path);

// A file of raw 32-bit float samples in the machine's byte order (SDL's disk audio driver writes these).
std::vector<float> read_raw_floats(const std::filesystem::path& path);

}  // namespace audio_test
