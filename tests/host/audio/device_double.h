// An audio device whose thread is the test's own: the sound's thread opens, starts and closes it, and
// the test makes each block, at a machine time of its choosing, when it wants.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "host/audio/audio_device.h"
#include "pc/time.h"

namespace audio_test {

class DeviceDouble {
 public:
  // What SpeakerAudio's settings take as their output: the device it gives reports here.
  std::function<std::unique_ptr<host::AudioDevice>()> output() {
    return [this] { return std::make_unique<Device>(*this); };
  }
  // What SpeakerAudio's settings take as the machine's time: the time of the block being made.
  std::function<pc::Nanos()> machine_time() {
    return [this] { return now_; };
  }

  // Openings after the first fail.
  void fail_reopening() {
    const std::lock_guard lock(mutex_);
    reopen_fails_ = true;
  }
  // The next close waits until release_closing().
  void hold_closing() {
    const std::lock_guard lock(mutex_);
    hold_closing_ = true;
  }
  void release_closing() {
    const std::lock_guard lock(mutex_);
    hold_closing_ = false;
    changed_.notify_all();
  }

  // Safety nets only: the sound's thread answers within microseconds.
  bool wait_until_playing(int opens) {
    return wait([&] { return playing_ && opens_ == opens; });
  }
  bool wait_until_closed(int closes) {
    return wait([&] { return !open_ && closes_ == closes; });
  }
  bool wait_until_closing() {
    return wait([&] { return closing_; });
  }
  int opens() const {
    const std::lock_guard lock(mutex_);
    return opens_;
  }

  // One block of the device's format made at machine time `now`, appended to `out`; false (and nothing
  // made) if the device does not play.
  bool request(pc::Nanos now, std::vector<double>& out) {
    const std::lock_guard lock(mutex_);
    if (!playing_) return false;
    now_ = now;
    std::vector<float> block(static_cast<std::size_t>(format_.buffer_frames));
    fill_(block);
    out.insert(out.end(), block.begin(), block.end());
    return true;
  }

 private:
  class Device : public host::AudioDevice {
   public:
    explicit Device(DeviceDouble& owner) : owner_(owner) {}
    ~Device() override { close(); }
    std::optional<host::AudioFormat> open(const host::AudioFormat& wanted, bool, Fill fill) override {
      const std::lock_guard lock(owner_.mutex_);
      if (owner_.reopen_fails_ && owner_.opens_ > 0) return std::nullopt;
      ++owner_.opens_;
      owner_.open_ = true;
      owner_.format_ = wanted;
      owner_.fill_ = std::move(fill);
      owner_.changed_.notify_all();
      return wanted;
    }
    void play() override {
      const std::lock_guard lock(owner_.mutex_);
      owner_.playing_ = owner_.open_;
      owner_.changed_.notify_all();
    }
    void close() override {
      std::unique_lock lock(owner_.mutex_);
      if (!owner_.open_) return;
      owner_.closing_ = true;
      owner_.changed_.notify_all();
      owner_.changed_.wait(lock, [&] { return !owner_.hold_closing_; });
      owner_.closing_ = false;
      owner_.open_ = owner_.playing_ = false;
      ++owner_.closes_;
      owner_.changed_.notify_all();
    }

   private:
    DeviceDouble& owner_;
  };

  template <typename Predicate>
  bool wait(Predicate done) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(30), done);
  }

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
  bool playing_ = false;
  bool closing_ = false;
  bool hold_closing_ = false;
  bool reopen_fails_ = false;
  int opens_ = 0;
  int closes_ = 0;
  host::AudioFormat format_;
  host::AudioDevice::Fill fill_;
  pc::Nanos now_{};
};

}  // namespace audio_test
