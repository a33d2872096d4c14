// A RIFF WAVE file of 16-bit PCM, mono, written as it goes:
//
//   offset  size  field
//        0     4  "RIFF"
//        4     4  36 + data size            (the rest of the file, little-endian like every field)
//        8     4  "WAVE"
//       12     4  "fmt "
//       16     4  16                        (the format chunk's size for PCM)
//       20     2  1                         (format tag: PCM)
//       22     2  channels
//       24     4  sample rate
//       28     4  byte rate = sample rate * block align
//       32     2  block align = channels * bits per sample / 8
//       34     2  bits per sample
//       36     4  "data"
//       40     4  data size
//       44        the samples, signed 16-bit
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

namespace host {

inline constexpr std::size_t wav_header_bytes = 44;
// The most sample bytes that the 32-bit sizes of a RIFF file can count.
inline constexpr std::uint64_t wav_max_data_bytes = 0xFFFFFFFFu - (wav_header_bytes - 8);

std::array<std::uint8_t, wav_header_bytes> wav_header(std::uint32_t sample_rate_hz, std::uint32_t data_bytes);

// A sample in [-1, 1] as signed 16-bit PCM: rounded, held at full scale beyond it, 0 for a NaN.
std::int16_t pcm16(float sample);

class WavWriter {
 public:
  // Creates or replaces the file, which must be a regular file or a character device such as /dev/null
  // (anything else is refused without blocking); if that fails, ok() is false and error() says why.
  WavWriter(const std::filesystem::path& path, std::uint32_t sample_rate_hz);
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;
  ~WavWriter();

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  // Whether the file reached the size limit of RIFF and dropped what came after.
  bool full() const { return full_; }

  void write(std::span<const float> samples);
  // Writes the final sizes into the header and closes the file; false (with error()) if anything failed.
  bool close();

 private:
  struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  void fail(const char* what);

  std::unique_ptr<std::FILE, FileCloser> file_;
  std::uint32_t sample_rate_hz_ = 0;
  std::uint64_t data_bytes_ = 0;
  bool full_ = false;
  std::string error_;
};

}  // namespace host
