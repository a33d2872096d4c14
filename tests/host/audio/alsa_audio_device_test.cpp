// ALSA's path, on devices that an ALSA configuration of the test's own defines (read from $HOME/.asoundrc):
// a null device that takes every frame, and a card that does not exist.
#include "host/audio/alsa_audio_device.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <fstream>

#include "chime_recording.h"
#include "environment.h"
#include "host/audio/sdl_audio_device.h"
#include "host/audio/speaker_audio.h"
#include "speaker_rig.h"

namespace {

using namespace audio_test;

// A home whose .asoundrc makes `default_device` ALSA's default playback device.
std::string home_with(const std::string& name, const std::string& default_device) {
  const auto home = temp_path("alsa_home_" + name);
  std::filesystem::create_directories(home);
  std::ofstream(home / ".asoundrc") << "pcm.!default " << default_device << "\n";
  return home.string();
}

TEST(AlsaAudio, WithoutTheLibraryOrADeviceThereIsNoneAndNothingIsSaid) {
  EXPECT_EQ(host::load_alsa_audio("libasound-not-installed.so.2"), nullptr);
  ScopedEnvironment env;
  env.set("HOME", home_with("no_card", "{ type hw; card 31 }").c_str());
  testing::internal::CaptureStderr();
  EXPECT_EQ(host::load_alsa_audio(), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(AlsaAudio, PlaysTheSpeakerWithoutLoadingSdl) {
  void* sdl = dlopen(host::sdl2_library_name, RTLD_NOW | RTLD_NOLOAD);
  if (sdl != nullptr) {
    dlclose(sdl);
    GTEST_SKIP() << "an earlier test in this process loaded SDL2";
  }
  ScopedEnvironment env;
  env.set("HOME", home_with("null", "{ type null }").c_str());
  env.set("SDL_AUDIODRIVER", nullptr);
  if (dlopen(host::alsa_library_name, RTLD_NOW) == nullptr) GTEST_SKIP() << "no alsa-lib";
  SpeakerRig rig;
  {
    host::SpeakerAudio audio(rig.machine);
    ASSERT_TRUE(audio.playing());
    EXPECT_EQ(audio.sample_rate_hz(), host::default_sample_rate_hz);
  }
  sdl = dlopen(host::sdl2_library_name, RTLD_NOW | RTLD_NOLOAD);
  EXPECT_EQ(sdl, nullptr);
  if (sdl != nullptr) dlclose(sdl);
}

}  // namespace
