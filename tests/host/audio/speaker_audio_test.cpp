// The SDL path, on SDL's disk audio driver (it writes what the callback makes to a file) and on drivers
// that cannot open: no sound card needed.
#include "host/audio/speaker_audio.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "chime_recording.h"
#include "environment.h"
#include "host/audio/sdl_audio_device.h"
#include "speaker_rig.h"
#include "wav_reading.h"

namespace {

using namespace audio_test;

struct Log : pc::SpeakerListener {
  std::vector<pc::SpeakerEvent> events;
  void on_speaker(const pc::SpeakerEvent& e) override { events.push_back(e); }
};

std::span<const float> without_leading_silence(std::span<const float> x) {
  const auto first = std::find_if(x.begin(), x.end(), [](float v) { return v != 0.0f; });
  return x.subspan(static_cast<std::size_t>(first - x.begin()));
}

// Holds the device's thread at its first request until the test opens it, and counts the requests.
class DeviceGate {
 public:
  struct Opener {
    DeviceGate& gate;
    ~Opener() { gate.open(); }
  };

  void open() {
    const std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  // The device's thread: waits while closed, then counts its pass; returns the passes before it.
  std::int64_t pass() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return open_; });
    changed_.notify_all();
    return passes_++;
  }
  // A safety net only: SDL's disk driver at no delay asks for 40 blocks within milliseconds.
  bool wait_for_passes(std::int64_t n) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return passes_ >= n; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
  std::int64_t passes_ = 0;
};

TEST(SpeakerAudio, FeedsSdlTheFramesOfTheRendererAtTheEventsTimes) {
  const auto file = temp_path("disk_driver.raw");
  ScopedEnvironment env;
  env.set("SDL_AUDIODRIVER", "disk");
  env.set("SDL_DISKAUDIOFILE", file.c_str());
  env.set("SDL_DISKAUDIODELAY", "0");  // the driver asks for the next block at once, with no real-time pace

  constexpr int blocks = 40;
  SpeakerRig rig;
  Log log;
  rig.machine.speaker.add_listener(&log);
  DeviceGate gate;
  host::SpeakerAudio::Settings settings;
  // The device's thread sees a machine time that goes one block per request, from the moment the test lets
  // it; until then it waits, so every event is queued before its block is made.
  settings.machine_time = [&] {
    return settings.scheduling_offset +
           pc::Nanos(gate.pass() * settings.buffer_frames * 1'000'000'000LL / 48000);
  };
  {
    host::SpeakerAudio audio(rig.machine, settings);
    const DeviceGate::Opener opener{gate};  // goes first: the device's thread must not wait at its end
    if (!audio.playing()) GTEST_SKIP() << "SDL's disk audio driver is not available";
    ASSERT_EQ(audio.sample_rate_hz(), 48000);
    ASSERT_EQ(audio.buffer_frames(), settings.buffer_frames);
    rig.wait_until_ms(30.2);
    rig.speaker_on(1044);
    rig.wait_ms(120);
    rig.speaker_on(1315);
    rig.wait_ms(100);
    rig.speaker_off();
    rig.wait_ms(50);
    rig.set_port_b(0x02);  // a click
    rig.set_port_b(0x00);
    gate.open();
    ASSERT_TRUE(gate.wait_for_passes(blocks)) << "SDL's thread stopped asking for frames";
  }  // closing the device ends SDL's thread and the file

  host::SpeakerRenderer offline(48000);
  for (const pc::SpeakerEvent& e : log.events) offline.change(host::frame_at(e.at, 48000), e);
  std::vector<float> reference(static_cast<std::size_t>(blocks * settings.buffer_frames));
  offline.render(reference);

  // Before the first request the paused device wrote silence of its own; the sound starts after it.
  const std::vector<float> written = read_raw_floats(file);
  const auto heard = without_leading_silence(written);
  const auto expected = without_leading_silence(reference);
  ASSERT_GE(heard.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) ASSERT_NEAR(heard[i], expected[i], 1e-5) << "frame " << i;
}

struct Absence {
  const char* name;
  const char* driver;   // SDL_AUDIODRIVER
  const char* library;  // the name SDL2's library is loaded by
};

void PrintTo(const Absence& c, std::ostream* os) {
  *os << c.name;
}

class NoDevice : public testing::TestWithParam<Absence> {};

TEST_P(NoDevice, LeavesTheMachineSilentAndSaysNothing) {
  ScopedEnvironment env;
  env.set("SDL_AUDIODRIVER", GetParam().driver);
  SpeakerRig rig;
  testing::internal::CaptureStderr();
  bool played = false;
  {
    host::SpeakerAudio::Settings settings;
    settings.output = [library = GetParam().library] { return host::load_sdl_audio(library); };
    host::SpeakerAudio audio(rig.machine, settings);
    played = audio.playing();
    rig.speaker_on(1044);
    rig.wait_ms(50);
    rig.speaker_off();
    EXPECT_EQ(audio.latency().events, 0);
  }
  const std::string said = testing::internal::GetCapturedStderr();
  if (played) GTEST_SKIP() << GetParam().name << " found a sound card";
  EXPECT_EQ(said, "");
}

// ALSA on a machine without a sound card (as here) fails to open; the next names no driver at all; the
// last stands for a machine without SDL2.
INSTANTIATE_TEST_SUITE_P(Absences, NoDevice,
                         testing::Values(Absence{"alsa", "alsa", host::sdl2_library_name},
                                         Absence{"no_such_driver", "no_such_driver", host::sdl2_library_name},
                                         Absence{"no_library", "dummy", "libSDL2-not-installed.so.0"}),
                         [](const auto& test) { return std::string(test.param.name); });

bool sdl_loaded() {
  void* sdl = dlopen(host::sdl2_library_name, RTLD_NOW | RTLD_NOLOAD);
  if (sdl != nullptr) dlclose(sdl);
  return sdl != nullptr;
}

// The test binary, like the programs, does not link SDL2: the sound's thread loads it. CTest runs each
// test in a process of its own; run together, an earlier test may have loaded it.
TEST(SpeakerAudio, LoadsSdlOnlyOnceItIsToPlay) {
  if (sdl_loaded()) GTEST_SKIP() << "an earlier test in this process loaded SDL2";
  ScopedEnvironment env;
  env.set("SDL_AUDIODRIVER", "dummy");
  SpeakerRig rig;
  host::SpeakerAudio audio(rig.machine);
  if (!audio.playing()) GTEST_SKIP() << "SDL's dummy audio driver is not available";
  EXPECT_TRUE(sdl_loaded());
}

TEST(SpeakerAudio, RunsAlongsideTheMachineOnSdlsDummyDriver) {
  ScopedEnvironment env;
  env.set("SDL_AUDIODRIVER", "dummy");
  SpeakerRig rig;
  host::SpeakerAudio audio(rig.machine);
  if (!audio.playing()) GTEST_SKIP() << "SDL's dummy audio driver is not available";
  // Events cross to the device's thread while it runs; the sanitizers watch the crossing.
  for (int i = 0; i < 200; ++i) {
    rig.speaker_on(1000 + static_cast<unsigned>(i));
    rig.wait_ms(0.5);
    rig.speaker_off();
  }
}

}  // namespace
