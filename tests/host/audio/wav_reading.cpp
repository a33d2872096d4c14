/*
 * Turns files on disk into values that a test can compare. The WAV reader loads the whole file,
 * stores the header fields as found and walks the chunks until the first data chunk, whose samples
 * it decodes using the format chunk met before it. A failure is reported in the error field, with
 * the fields read so far left filled in.
 */
#include "wav_reading.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace audio_test {

namespace {

// Builds a little-endian number from its highest byte down, so 44 AC gives AC44h, 44100. The
// caller must have checked that the bytes lie inside the buffer.
std::uint32_t le(const std::vector<unsigned char>& b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b[at + static_cast<std::size_t>(i)];
  return v;
}

}  // namespace

WavContents read_wav(const std::filesystem::path& path) {
  WavContents w;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    w.error = "cannot open " + path.string();
    return w;
  }
  const std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  w.file_bytes = b.size();
  if (b.size() < 12) {
    w.error = "shorter than a RIFF header";
    return w;
  }
  w.riff_id.assign(b.begin(), b.begin() + 4);
  w.riff_size = le(b, 4, 4);
  w.wave_id.assign(b.begin() + 8, b.begin() + 12);
  bool have_fmt = false;
  for (std::size_t at = 12; at + 8 <= b.size();) {
    const std::string id(b.begin() + static_cast<std::ptrdiff_t>(at),
                         b.begin() + static_cast<std::ptrdiff_t>(at + 4));
    const std::uint32_t size = le(b, at + 4, 4);
    const std::size_t body = at + 8;
    // A format chunk that is too short or cut off is skipped like an unknown one, so a later data
    // chunk is refused.
    if (id == "fmt " && size >= 16 && body + 16 <= b.size()) {
      have_fmt = true;
      w.fmt_size = size;
      w.format_tag = static_cast<std::uint16_t>(le(b, body, 2));
      w.channels = static_cast<std::uint16_t>(le(b, body + 2, 2));
      w.sample_rate_hz = le(b, body + 4, 4);
      w.byte_rate = le(b, body + 8, 4);
      w.block_align = static_cast<std::uint16_t>(le(b, body + 12, 2));
      w.bits_per_sample = static_cast<std::uint16_t>(le(b, body + 14, 2));
    } else if (id == "data") {
      w.data_size = size;
      w.data_offset = body;
      if (!have_fmt || w.bits_per_sample != 16 || w.block_align == 0) {
        w.error = "data before a 16-bit PCM format chunk";
        return w;
      }
      // The declared size may run past the file's end; data_size keeps the claim, while decoding
      // stops at the real end.
      const std::size_t end = std::min<std::size_t>(b.size(), body + size);
      // One step is a whole frame: with two channels block_align is 4, and only the first two
      // bytes are taken. An incomplete last frame is dropped.
      for (std::size_t s = body; s + w.block_align <= end; s += w.block_align) {
        const auto v = static_cast<std::int16_t>(le(b, s, 2));
        w.pcm.push_back(v);
        w.samples.push_back(v / 32768.0);
      }
      return w;
    }
    at = body + size + (size & 1);  // chunks are padded to an even length
  }
  w.error = "no data chunk";
  return w;
}

std::vector<float> read_raw_floats(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The division drops leftover bytes: 10 bytes give 2 floats. A file that cannot be opened gives
  // an empty vector.
  std::vector<float> out(b.size() / sizeof(float));
  std::memcpy(out.data(), b.data(), out.size() * sizeof(float));
  return out;
}

}  // namespace audio_test
