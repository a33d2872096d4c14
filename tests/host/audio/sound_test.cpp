#include "host/audio/sound.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "chime_recording.h"
#include "environment.h"
#include "host/audio/sdl_audio_device.h"
#include "signal_analysis.h"
#include "speaker_rig.h"
#include "wav_reading.h"

namespace {

using namespace audio_test;

struct Case {
  const char* name;
  const char* sound;  // PRANKS_SOUND, null for unset
  bool playing;
  int stderr_lines;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

class AttachSound : public testing::TestWithParam<Case> {};

TEST_P(AttachSound, PlaysAsPranksSoundSays) {
  ScopedEnvironment env;
  env.set("SDL_AUDIODRIVER", "dummy");
  env.set("PRANKS_SOUND", GetParam().sound);
  env.set("PRANKS_WAV", nullptr);
  SpeakerRig rig;
  testing::internal::CaptureStderr();
  bool playing = false;
  {
    host::SoundOutputs sound = host::attach_sound(rig.machine);
    playing = sound.playing();
    EXPECT_FALSE(sound.recording());
  }
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), GetParam().stderr_lines) << said;
  if (GetParam().stderr_lines > 0) {
    EXPECT_NE(said.find("PRANKS_SOUND"), std::string::npos) << said;
  }
  EXPECT_EQ(playing, GetParam().playing);
}

INSTANTIATE_TEST_SUITE_P(Settings, AttachSound,
                         testing::Values(Case{"unset", nullptr, true, 0}, Case{"empty", "", true, 0},
                                         Case{"on", "on", true, 0}, Case{"off", "off", false, 0},
                                         Case{"unknown", "loud", true, 1}),
                         [](const auto& test) { return std::string(test.param.name); });

bool sdl_loaded() {
  void* sdl = dlopen(host::sdl2_library_name, RTLD_NOW | RTLD_NOLOAD);
  if (sdl != nullptr) dlclose(sdl);
  return sdl != nullptr;
}

// CTest runs each test in a process of its own; run together, an earlier test may have loaded SDL2.
TEST(AttachSound, LoadsNoAudioLibraryWhenSoundIsOff) {
  if (sdl_loaded()) GTEST_SKIP() << "an earlier test in this process loaded SDL2";
  ScopedEnvironment env;
  env.set("SDL_AUDIODRIVER", "dummy");
  env.set("PRANKS_SOUND", "off");
  env.set("PRANKS_WAV", nullptr);
  SpeakerRig rig;
  {
    const host::SoundOutputs sound = host::attach_sound(rig.machine);
    EXPECT_FALSE(sound.playing());
  }
  EXPECT_FALSE(sdl_loaded());
}

TEST(AttachSound, RecordsToPranksWavWhenTheOwnerGoes) {
  const auto path = temp_path("attach.wav");
  ScopedEnvironment env;
  env.set("PRANKS_SOUND", "off");
  env.set("PRANKS_WAV", path.c_str());
  SpeakerRig rig;
  {
    host::SoundOutputs sound = host::attach_sound(rig.machine);
    EXPECT_FALSE(sound.playing());
    EXPECT_TRUE(sound.recording());
    rig.wait_ms(10);
    rig.speaker_on(1172);
    rig.wait_ms(200);
    rig.speaker_off();
  }
  const WavContents wav = read_wav(path);
  ASSERT_EQ(wav.error, "");
  const auto tones = steady_tones(rising_crossings(wav.samples, 0.05), 48000);
  ASSERT_EQ(tones.size(), 1u);
  EXPECT_NEAR(tones[0].frequency_hz, sounding_hz(1172), 0.05);
}

TEST(AttachSound, OnlyRecordsForAHostThatAsksForNoPlaying) {
  const auto path = temp_path("record_only.wav");
  ScopedEnvironment env;
  env.set("SDL_AUDIODRIVER", "dummy");
  env.set("PRANKS_SOUND", "on");
  env.set("PRANKS_WAV", path.c_str());
  SpeakerRig rig;
  {
    host::SoundOutputs sound = host::attach_sound(rig.machine, host::SoundUse::record_only);
    EXPECT_FALSE(sound.playing());
    EXPECT_EQ(sound.audio(), nullptr);
    EXPECT_TRUE(sound.recording());
  }
  EXPECT_EQ(read_wav(path).error, "");
}

TEST(AttachSound, AWavPathThatCannotBeWrittenGetsOneLine) {
  const auto path = temp_path("missing_folder") / "x.wav";
  ScopedEnvironment env;
  env.set("PRANKS_SOUND", "off");
  env.set("PRANKS_WAV", path.c_str());
  SpeakerRig rig;
  testing::internal::CaptureStderr();
  {
    host::SoundOutputs sound = host::attach_sound(rig.machine);
    EXPECT_FALSE(sound.recording());
    rig.speaker_on(1172);
    rig.wait_ms(20);
    rig.speaker_off();
  }
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_NE(said.find(path.string()), std::string::npos) << said;
}

// A host that owns the terminal collects the lines; none of them may reach stderr meanwhile.
TEST(AttachSound, SaysItsLinesWhereItIsTold) {
  const auto path = temp_path("missing_folder") / "x.wav";
  ScopedEnvironment env;
  env.set("PRANKS_SOUND", "loud");
  env.set("PRANKS_WAV", path.c_str());
  env.set("SDL_AUDIODRIVER", "dummy");
  SpeakerRig rig;
  std::vector<std::string> lines;
  testing::internal::CaptureStderr();
  {
    const host::SoundOutputs sound =
        host::attach_sound(rig.machine, host::SoundUse::play_and_record,
                           [&](const std::string& line) { lines.push_back(line); });
    EXPECT_FALSE(sound.recording());
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("PRANKS_SOUND=loud"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find(path.string()), std::string::npos) << lines[1];
  for (const std::string& line : lines) EXPECT_EQ(line.find('\n'), std::string::npos) << line;
}

}  // namespace
