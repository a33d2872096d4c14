#include "host/audio/sound.h"

#include <cstdlib>
#include <string>
#include <string_view>

namespace host {

namespace {

bool sound_wanted(const SoundMessages& say) {
  const char* value = std::getenv("PRANKS_SOUND");
  if (value == nullptr || *value == '\0') return true;
  const std::string_view setting(value);
  if (setting == "on") return true;
  if (setting == "off") return false;
  say("sound: PRANKS_SOUND=" + std::string(setting) + " is neither on nor off; sound stays on");
  return true;
}

}  // namespace

SoundOutputs attach_sound(pc::Machine& machine, SoundUse use, const SoundMessages& say) {
  std::unique_ptr<SpeakerAudio> audio;
  if (use == SoundUse::play_and_record && sound_wanted(say)) audio = std::make_unique<SpeakerAudio>(machine);
  std::unique_ptr<WavRecorder> recorder;
  const char* wav = std::getenv("PRANKS_WAV");
  if (wav != nullptr && *wav != '\0')
    recorder = std::make_unique<WavRecorder>(machine, wav, default_sample_rate_hz, say);
  return SoundOutputs(std::move(audio), std::move(recorder));
}

}  // namespace host
