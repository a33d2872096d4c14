/*
 * Builds the player and the recorder independently on one machine, so either can be absent without
 * affecting the other.
 */
#include "host/audio/sound.h"

namespace host {

SoundOutputs attach_sound(pc::Machine& machine, SoundUse use, const std::string& wav_path,
                          const SoundMessages& say) {
  // Stays null for record_only, which makes SoundOutputs::playing() false.
  std::unique_ptr<SpeakerAudio> audio;
  if (use == SoundUse::play_and_record) audio = std::make_unique<SpeakerAudio>(machine);
  std::unique_ptr<WavRecorder> recorder;
  if (!wav_path.empty())
    recorder = std::make_unique<WavRecorder>(machine, wav_path, default_sample_rate_hz, say);
  return SoundOutputs(std::move(audio), std::move(recorder));
}

}  // namespace host
