/*
 * Plays the chimes by switching a rig's speaker at set times while a recorder on the same machine
 * writes the file, and supplies the pitches and end time that the tests expect of it.
 */
#include "chime_recording.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "host/audio/wav_recorder.h"
#include "speaker_rig.h"

namespace audio_test {

double sounding_hz(unsigned hz) {
  return 1193182.0 / (1193180u / hz);
}

double pattern_end_ms(double gap_ms) {
  double t = lead_in_ms;
  for (const Note& n : moscow_chimes) t += n.ms + gap_ms;
  // Only the gaps between notes count: 40 ms gives 100 + 7000 + 9 * 40 = 7460.
  return t - gap_ms;
}

void record_moscow_chimes(const std::filesystem::path& path, double gap_ms) {
  SpeakerRig rig;
  host::WavRecorder recorder(rig.machine, path);
  rig.wait_until_ms(lead_in_ms);
  for (std::size_t i = 0; i < moscow_chimes.size(); ++i) {
    rig.speaker_on(moscow_chimes[i].hz);
    rig.wait_ms(moscow_chimes[i].ms);
    rig.speaker_off();
    if (i + 1 < moscow_chimes.size()) rig.wait_ms(gap_ms);
  }
  // Counted from time 0, not from the last note: 7.2e9 ns without gaps, too large for 32 bits.
  recorder.finish(pc::Nanos(static_cast<std::int64_t>((pattern_end_ms(gap_ms) + lead_out_ms) * 1e6)));
}

std::filesystem::path temp_path(const std::string& name) {
  const auto dir = std::filesystem::path(testing::TempDir()) / ("pranks_audio_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  return dir / name;
}

}  // namespace audio_test
