/*
 * Attaches sound outputs to a rig's machine and checks whether they play, record, load SDL2 or
 * report trouble. Most tests keep the outputs in an inner scope, because the results are examined
 * once the outputs are destroyed: the WAV file is read back, or the captured messages are counted.
 * The machine's clock is driven by the rig's waits between speaker changes.
 */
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

TEST(AttachSound, PlaysOnlyWhenAskedTo) {
  ScopedEnvironment env;
  env.set("SDL_AUDIODRIVER", "dummy");
  for (const auto use : {host::SoundUse::play_and_record, host::SoundUse::record_only}) {
    SpeakerRig rig;
    const host::SoundOutputs sound = host::attach_sound(rig.machine, use, "");
    EXPECT_EQ(sound.playing(), use == host::SoundUse::play_and_record);
    EXPECT_FALSE(sound.recording());
  }
}

bool sdl_loaded() {
  // RTLD_NOLOAD yields a handle only if the library is already in the process, so asking does not
  // load it. A handle still adds a reference, which dlclose gives back.
  void* sdl = dlopen(host::sdl2_library_name, RTLD_NOW | RTLD_NOLOAD);
  if (sdl != nullptr) dlclose(sdl);
  return sdl != nullptr;
}

// CTest runs each test in a process of its own; run together, an earlier test may have loaded SDL2.
TEST(AttachSound, LoadsNoAudioLibraryWhenSoundIsOff) {
  if (sdl_loaded()) GTEST_SKIP() << "an earlier test in this process loaded SDL2";
  ScopedEnvironment env;
  env.set("SDL_AUDIODRIVER", "dummy");
  SpeakerRig rig;
  {
    const host::SoundOutputs sound = host::attach_sound(rig.machine, host::SoundUse::record_only, "");
    EXPECT_FALSE(sound.playing());
  }
  EXPECT_FALSE(sdl_loaded());
}

TEST(AttachSound, RecordsToTheWavFileWhenTheOwnerGoes) {
  const auto path = temp_path("attach.wav");
  SpeakerRig rig;
  {
    host::SoundOutputs sound = host::attach_sound(rig.machine, host::SoundUse::record_only, path);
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
  // The timer divides by a whole number, so the pitch differs from the one requested: 1193180 /
  // 1172 gives divisor 1018, and 1193182 / 1018 is about 1172.08 Hz, outside the 0.05 tolerance
  // around 1172.
  EXPECT_NEAR(tones[0].frequency_hz, sounding_hz(1172), 0.05);
}

TEST(AttachSound, OnlyRecordsForAHostThatAsksForNoPlaying) {
  const auto path = temp_path("record_only.wav");
  SpeakerRig rig;
  {
    host::SoundOutputs sound = host::attach_sound(rig.machine, host::SoundUse::record_only, path);
    EXPECT_FALSE(sound.playing());
    EXPECT_EQ(sound.audio(), nullptr);
    EXPECT_TRUE(sound.recording());
  }
  // A recording with no speaker events must still be a readable WAV file.
  EXPECT_EQ(read_wav(path).error, "");
}

TEST(AttachSound, AWavPathThatCannotBeWrittenGetsOneLine) {
  const auto path = temp_path("missing_folder") / "x.wav";
  SpeakerRig rig;
  // Capturing spans attachment, a tone and destruction, so a repeated complaint at any of these
  // stages would raise the newline count above one.
  testing::internal::CaptureStderr();
  {
    host::SoundOutputs sound = host::attach_sound(rig.machine, host::SoundUse::record_only, path);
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
  env.set("SDL_AUDIODRIVER", "dummy");
  SpeakerRig rig;
  // Declared outside the scope because the callback holds a reference to it and may be called
  // until the outputs are gone.
  std::vector<std::string> lines;
  testing::internal::CaptureStderr();
  {
    const host::SoundOutputs sound =
        host::attach_sound(rig.machine, host::SoundUse::play_and_record, path,
                           [&](const std::string& line) { lines.push_back(line); });
    EXPECT_FALSE(sound.recording());
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(path.string()), std::string::npos) << lines[0];
  // The callback receives bare text; ending the line is left to the host.
  for (const std::string& line : lines) EXPECT_EQ(line.find('\n'), std::string::npos) << line;
}

}  // namespace
