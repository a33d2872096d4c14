// The recorded chimes measured by SoX, an independent reader and analyser of sound files. Skipped where
// sox is not installed.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "chime_recording.h"
#include "host/audio/wav_recorder.h"
#include "speaker_rig.h"

namespace {

using namespace audio_test;

bool have_sox() {
  return std::system("command -v sox >/dev/null 2>&1") == 0;
}

// Everything the command writes, stdout and stderr (sox's statistics go to stderr).
std::string run(const std::string& command) {
  std::string out;
  const std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen((command + " 2>&1").c_str(), "r"), pclose);
  if (!pipe) return out;
  std::array<char, 4096> buffer{};
  while (std::fgets(buffer.data(), buffer.size(), pipe.get())) out += buffer.data();
  return out;
}

std::string quoted(const std::filesystem::path& p) {
  return std::string("'").append(p.string()).append("'");
}

// The number after `label` in sox's output (the `stat` and `stats` effects print "label  value").
double value_after(const std::string& text, const std::string& label) {
  const auto at = text.find(label);
  if (at == std::string::npos) return NAN;
  std::istringstream rest(text.substr(at + label.size()));
  std::string word;
  while (rest >> word) {
    char* end = nullptr;
    const double v = std::strtod(word.c_str(), &end);
    if (end != word.c_str()) return v;
  }
  return NAN;
}

// The frequency of the strongest bin of `stat -freq` (4096-point spectra, 11.7 Hz apart at 48 kHz).
double strongest_bin_hz(const std::string& text) {
  std::istringstream lines(text);
  std::string line;
  double best_hz = NAN, best_power = -1;
  while (std::getline(lines, line)) {
    double hz = 0, power = 0;
    char extra = 0;
    if (std::sscanf(line.c_str(), "%lf %lf %c", &hz, &power, &extra) == 2 && power > best_power) {
      best_power = power;
      best_hz = hz;
    }
  }
  return best_hz;
}

class SoxMeasures : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!have_sox()) return;
    path_ = new std::filesystem::path(temp_path("sox_chimes.wav"));
    record_moscow_chimes(*path_, gap_ms);
  }
  static void TearDownTestSuite() {
    delete path_;
    path_ = nullptr;
  }
  void SetUp() override {
    if (!have_sox()) GTEST_SKIP() << "sox is not installed";
  }

  static constexpr double gap_ms = 40;
  static inline std::filesystem::path* path_ = nullptr;
};

TEST_F(SoxMeasures, TheFileIs16BitMonoPcmAt48kHz) {
  const std::string info = run("sox --i " + quoted(*path_));
  EXPECT_NE(info.find("Channels       : 1"), std::string::npos) << info;
  EXPECT_NE(info.find("Sample Rate    : 48000"), std::string::npos) << info;
  EXPECT_NE(info.find("Precision      : 16-bit"), std::string::npos) << info;
  EXPECT_NE(info.find("Sample Encoding: 16-bit Signed Integer PCM"), std::string::npos) << info;
  const double samples = std::strtod(run("sox --i -s " + quoted(*path_)).c_str(), nullptr);
  EXPECT_EQ(samples, (pattern_end_ms(gap_ms) + lead_out_ms) * 48);
}

TEST_F(SoxMeasures, EachNoteHasItsFrequencyLengthAndLevel) {
  double start = lead_in_ms;
  for (std::size_t i = 0; i < moscow_chimes.size(); ++i) {
    const Note& n = moscow_chimes[i];
    SCOPED_TRACE("note " + std::to_string(i + 1) + ", " + std::to_string(n.hz) + " Hz");
    // From the middle of the silence before to the middle of the silence after, trimmed of silence at
    // both ends by sox: what is left is the note.
    const double from_s = (start - gap_ms / 2) / 1000, length_s = (n.ms + gap_ms) / 1000.0;
    const std::string excerpt =
        "sox " + quoted(*path_) + " -n trim " + std::to_string(from_s) + " " + std::to_string(length_s);
    const auto note = temp_path("sox_note.wav");
    run("sox " + quoted(*path_) + " " + quoted(note) + " trim " + std::to_string(from_s) + " " +
        std::to_string(length_s) + " silence 1 0.0005 2% reverse silence 1 0.0005 2% reverse");
    const double frames = std::strtod(run("sox --i -s " + quoted(note)).c_str(), nullptr);
    EXPECT_NEAR(frames / 48, n.ms, 2.0);
    // The strongest bin lies within half a bin of the sounding frequency.
    EXPECT_NEAR(strongest_bin_hz(run(excerpt + " stat -freq")), sounding_hz(n.hz), 48000.0 / 4096 / 2);
    const double peak_db = value_after(run(excerpt + " stats"), "Pk lev dB");
    EXPECT_GT(peak_db, -13.0);
    EXPECT_LT(peak_db, -11.0);
    start += n.ms + gap_ms;
  }
}

TEST_F(SoxMeasures, TheGapsAreSilent) {
  double start = lead_in_ms;
  for (std::size_t i = 0; i + 1 < moscow_chimes.size(); ++i) {
    start += moscow_chimes[i].ms;
    const std::string stats = run("sox " + quoted(*path_) + " -n trim " + std::to_string((start + 3) / 1000) +
                                  " " + std::to_string((gap_ms - 4) / 1000) + " stats");
    EXPECT_LT(value_after(stats, "Pk lev dB"), -40.0) << "gap " << i + 1 << "\n" << stats;
    start += gap_ms;
  }
}

TEST_F(SoxMeasures, AHighToneHasNoEnergyAbove16kHzToSpeakOf) {
  // The highest note of the chimes, 1564 Hz (divisor 762, sounding 1565.86 Hz), for a second: the odd
  // harmonics up to 16 kHz are the tone; sox's steep 16 kHz high-pass shows what lies above, which the
  // band-limiting keeps far down (a naive square wave leaves -16 dB there).
  const auto path = temp_path("sox_high_tone.wav");
  {
    SpeakerRig rig;
    host::WavRecorder recorder(rig.machine, path);
    rig.speaker_on(1564);
    rig.wait_ms(1000);
    rig.speaker_off();
  }
  const std::string trim = " -n trim 0.1 0.8";
  const double all_db = value_after(run("sox " + quoted(path) + trim + " stats"), "RMS lev dB");
  const double high_db = value_after(run("sox " + quoted(path) + trim + " sinc 16k stats"), "RMS lev dB");
  EXPECT_LT(high_db - all_db, -35.0) << all_db << " " << high_db;
}

}  // namespace
