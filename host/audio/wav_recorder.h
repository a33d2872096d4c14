// Records a machine's speaker into a WAV file (16-bit PCM, mono): listens to the speaker while the
// machine runs and writes the sound from machine time 0 on when it is finished.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/audio/speaker_renderer.h"
#include "host/audio/wav_file.h"
#include "pc/machine.h"

namespace host {

// Where the sound's messages go, a line at a time (without its newline). A host that owns the terminal
// holds them until it has put the terminal back.
using SoundMessages = std::function<void(const std::string& line)>;
SoundMessages messages_on_stderr();

class WavRecorder : private pc::SpeakerListener {
 public:
  // Opens the file at once; if that fails, a message goes out, ok() is false and the machine runs on
  // unrecorded. The recorder must be destroyed before the machine.
  WavRecorder(pc::Machine& machine, const std::filesystem::path& path,
              int sample_rate_hz = default_sample_rate_hz, SoundMessages say = messages_on_stderr());
  WavRecorder(const WavRecorder&) = delete;
  WavRecorder& operator=(const WavRecorder&) = delete;
  // Finishes the file if finish() was not called.
  ~WavRecorder() override;

  bool ok() const { return ok_; }

  // Writes the file and stops listening; later calls do nothing. The file runs from machine time 0 to
  // `end` if given, else to the last event plus the settling of its sound (a click's length and the
  // band-limiting delay), and in both cases to the machine's time at the call at least.
  void finish(std::optional<pc::Nanos> end = std::nullopt);

 private:
  void on_speaker(const pc::SpeakerEvent& event) override;

  pc::Machine& machine_;
  std::filesystem::path path_;
  int sample_rate_hz_ = default_sample_rate_hz;
  SoundMessages say_;
  WavWriter writer_;
  std::vector<pc::SpeakerEvent> events_;
  bool ok_ = true;
  bool finished_ = false;
};

}  // namespace host
