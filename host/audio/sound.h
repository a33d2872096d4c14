// The sound of a host that a person hears: the speaker played through the audio device, and recorded
// into a WAV file (16-bit PCM, mono) as well when the settings name one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/audio/speaker_audio.h"
#include "host/audio/wav_recorder.h"
#include "pc/machine.h"

namespace host {

// Owns whatever listens to the speaker; the recording is written when it goes. Must go before the machine.
class SoundOutputs {
 public:
  SoundOutputs() = default;
  SoundOutputs(std::unique_ptr<SpeakerAudio> audio, std::unique_ptr<WavRecorder> recorder)
      : audio_(std::move(audio)), recorder_(std::move(recorder)) {}

  bool playing() const { return audio_ && audio_->playing(); }
  bool recording() const { return recorder_ && recorder_->ok(); }
  SpeakerAudio* audio() { return audio_.get(); }
  WavRecorder* recorder() { return recorder_.get(); }

 private:
  // The recorder finishes before the device closes; neither depends on the other.
  std::unique_ptr<SpeakerAudio> audio_;
  std::unique_ptr<WavRecorder> recorder_;
};

// Whether the speaker is played as well as recorded: not by a host on a virtual clock (headless), which
// has nothing to play in step with, nor with the sound switched off.
enum class SoundUse : std::uint8_t { play_and_record, record_only };

// Attaches what `use` asks for, and a recorder when `wav_path` is not empty. A WAV file that cannot be
// written, now or at the end, gets one line through `say`, and the machine runs on unrecorded.
SoundOutputs attach_sound(pc::Machine& machine, SoundUse use, const std::string& wav_path,
                          const SoundMessages& say = messages_on_stderr());

}  // namespace host
