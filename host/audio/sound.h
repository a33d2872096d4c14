// The sound of a host that a person hears, as the environment asks for it:
//
//   PRANKS_SOUND   "on" (the default) plays the speaker through the audio device, "off" keeps it silent
//   PRANKS_WAV     a file to record the speaker into as well (WAV, 16-bit PCM, mono)
#pragma once

#include <cstdint>
#include <memory>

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

// What a host lets the environment ask for: a host on a virtual clock (headless) has nothing to play in
// step with, but may record.
enum class SoundUse : std::uint8_t { play_and_record, record_only };

// Reads PRANKS_SOUND and PRANKS_WAV and attaches what they ask for. A PRANKS_SOUND that is neither "on"
// nor "off" gets one line and the default; so does a WAV file that cannot be written, now or at the end.
SoundOutputs attach_sound(pc::Machine& machine, SoundUse use = SoundUse::play_and_record,
                          const SoundMessages& say = messages_on_stderr());

}  // namespace host
