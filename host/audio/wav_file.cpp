/*
 * Writes mono float samples to disk as a 16-bit WAV whose length is not known until the end. The
 * constructor puts down a header with a data size of 0, write() appends converted samples and
 * counts their bytes, and close() goes back to the start to store the real sizes. The open stream
 * doubles as state: fail() drops it and keeps the first error, after which write() does nothing
 * and close() just reports the failure.
 */
#include "host/audio/wav_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

namespace host {

namespace {

void put_u16(std::uint8_t* at, std::uint32_t value) {
  at[0] = static_cast<std::uint8_t>(value & 0xFF);
  at[1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

void put_u32(std::uint8_t* at, std::uint32_t value) {
  put_u16(at, value & 0xFFFF);
  put_u16(at + 2, value >> 16);
}

constexpr std::uint32_t channels = 1;
constexpr std::uint32_t bits_per_sample = 16;
constexpr std::uint32_t block_align = channels * bits_per_sample / 8;

}  // namespace

std::array<std::uint8_t, wav_header_bytes> wav_header(std::uint32_t sample_rate_hz,
                                                      std::uint32_t data_bytes) {
  std::array<std::uint8_t, wav_header_bytes> h{};
  std::memcpy(&h[0], "RIFF", 4);
  // The RIFF size leaves out the 8 bytes of the tag and of the size itself: 100 data bytes give 36
  // + 100 = 136.
  put_u32(&h[4], static_cast<std::uint32_t>(wav_header_bytes - 8) + data_bytes);
  std::memcpy(&h[8], "WAVE", 4);
  std::memcpy(&h[12], "fmt ", 4);
  put_u32(&h[16], 16);
  put_u16(&h[20], 1);
  put_u16(&h[22], channels);
  put_u32(&h[24], sample_rate_hz);
  put_u32(&h[28], sample_rate_hz * block_align);
  put_u16(&h[32], block_align);
  put_u16(&h[34], bits_per_sample);
  std::memcpy(&h[36], "data", 4);
  put_u32(&h[40], data_bytes);
  return h;
}

std::int16_t pcm16(float sample) {
  // Tested first because std::clamp passes a NaN through, and converting one to an integer is
  // undefined.
  if (std::isnan(sample)) return 0;
  // Both ends scale alike: -1 gives -32767, so -32768 never occurs; 0.5 gives 16383.5, rounded
  // away from zero to 16384.
  const float scaled = std::round(std::clamp(sample, -1.0f, 1.0f) * 32767.0f);
  return static_cast<std::int16_t>(scaled);
}

WavWriter::WavWriter(const std::filesystem::path& path, std::uint32_t sample_rate_hz)
    : sample_rate_hz_(sample_rate_hz) {
  // Opened without blocking: a FIFO in the file's place would hold the open until a reader came. Only a
  // regular file or a character device (such as /dev/null) is written to.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) {
    fail("cannot create");
    return;
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !(S_ISREG(status.st_mode) || S_ISCHR(status.st_mode))) {
    ::close(fd);
    error_ = "cannot write: not a regular file or a character device";
    return;
  }
  // A device's writes block as usual from here on.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0) file_.reset(::fdopen(fd, "wb"));
  if (!file_) {
    fail("cannot create");
    ::close(fd);
    return;
  }
  const auto header = wav_header(sample_rate_hz_, 0);
  if (std::fwrite(header.data(), 1, header.size(), file_.get()) != header.size()) fail("cannot write");
}

WavWriter::~WavWriter() {
  close();
}

void WavWriter::write(std::span<const float> samples) {
  if (!file_ || full_) return;
  // Counted in whole samples: the limit of 4294967259 bytes is odd, so at most 2147483629 samples
  // fit.
  const std::uint64_t room = (wav_max_data_bytes - data_bytes_) / block_align;
  if (samples.size() > room) {
    samples = samples.first(static_cast<std::size_t>(room));
    full_ = true;
  }
  std::vector<std::uint8_t> bytes(samples.size() * block_align);
  for (std::size_t i = 0; i < samples.size(); ++i)
    put_u16(&bytes[i * 2], static_cast<std::uint16_t>(pcm16(samples[i])));
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_.get()) != bytes.size()) {
    fail("cannot write");
    return;
  }
  data_bytes_ += bytes.size();
}

bool WavWriter::close() {
  if (!file_) return ok();
  const auto header = wav_header(sample_rate_hz_, static_cast<std::uint32_t>(data_bytes_));
  if (std::fseek(file_.get(), 0, SEEK_SET) != 0 ||
      std::fwrite(header.data(), 1, header.size(), file_.get()) != header.size())
    fail("cannot write");
  // release() keeps the stream's closer from closing it a second time. The result matters because
  // buffered data may fail to reach the disk only here.
  if (file_ && std::fclose(file_.release()) != 0 && ok()) fail("cannot write");
  file_.reset();
  return ok();
}

void WavWriter::fail(const char* what) {
  // Reads errno, so it must run right after the failing call, before ::close or another call can
  // change it.
  if (ok()) error_ = std::string(what) + ": " + std::strerror(errno);
  file_.reset();
}

}  // namespace host
