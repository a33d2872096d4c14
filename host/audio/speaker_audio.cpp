#include "host/audio/speaker_audio.h"

#include <pthread.h>
#include <signal.h>

#include <chrono>

#include "host/audio/audio_output.h"
#include "host/audio/band_limited_step.h"

namespace host {

namespace {

std::int64_t steady_ns() {
  return std::chrono::duration_cast<pc::Nanos>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Starts a thread with every signal blocked, so that the terminal's signals (stop, continue, resize,
// the end) reach the machine's thread, as in a program of one thread; the audio library's threads,
// started from it, inherit the mask.
template <typename Function>
std::thread thread_without_signals(Function function) {
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &old);
  std::thread thread(std::move(function));
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return thread;
}

}  // namespace

SpeakerAudio::SpeakerAudio(pc::Machine& machine, Settings settings)
    : machine_(machine), settings_(std::move(settings)) {
  if (!settings_.output) settings_.output = [] { return load_audio_output(); };
  steady_minus_machine_ns_ = steady_ns() - machine_.now().count();
  machine_.speaker.add_listener(this);
  thread_ =
      thread_without_signals([this, initial = machine_.speaker.state(machine_.now())] { run(initial); });
}

SpeakerAudio::~SpeakerAudio() {
  machine_.speaker.remove_listener(this);
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

SpeakerLatency SpeakerAudio::latency() const {
  const std::lock_guard lock(mutex_);
  return stream_ ? stream_->latency() : SpeakerLatency{};
}

void SpeakerAudio::on_speaker(const pc::SpeakerEvent& event) {
  steady_minus_machine_ns_.store(steady_ns() - event.at.count(), std::memory_order_relaxed);
  const std::lock_guard lock(mutex_);
  if (silent_) return;
  if (stream_)
    stream_->push(event);
  else if (early_events_.size() < SpeakerStream::max_queued_events)
    early_events_.push_back(event);
  changed_.notify_one();
}

void SpeakerAudio::run(pc::SpeakerEvent initial) {
  pthread_setname_np(pthread_self(), "sound");
  // The step table takes tens of milliseconds, too long for the device's first callback.
  BandLimitedStep::prepare();
  const std::unique_ptr<AudioDevice> device = settings_.output();
  const AudioDevice::Fill fill = [this](std::span<float> out) { fill_device(out); };
  const std::optional<AudioFormat> format =
      device ? device->open(wanted_format(), false, fill) : std::nullopt;
  {
    const std::lock_guard lock(mutex_);
    if (format) {
      stream_ = std::make_unique<SpeakerStream>(format->sample_rate_hz, settings_.scheduling_offset, initial,
                                                settings_.rest_after);
      for (const pc::SpeakerEvent& event : early_events_) stream_->push(event);
    }
    early_events_ = {};
    silent_ = !format;
  }
  open_result_.set_value(format);
  if (!format) return;

  for (;;) {
    device->play();
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return stopping_ || stream_->resting(); });
    if (stopping_) break;
    lock.unlock();
    device->close();
    lock.lock();
    // An event that came while the device closed is still queued: the device opens again at once.
    changed_.wait(lock, [&] { return stopping_ || stream_->has_queued_events(); });
    if (stopping_) break;
    lock.unlock();
    stream_->resume();
    rest_told_ = false;
    // A device that does not open again leaves the rest of the run silent.
    if (!device->open(*format, true, fill)) {
      const std::lock_guard silence(mutex_);
      silent_ = true;
      break;
    }
  }
  device->close();
}

void SpeakerAudio::fill_device(std::span<float> out) {
  stream_->fill(out, machine_now());
  if (rest_told_ || !stream_->resting()) return;
  rest_told_ = true;
  { const std::lock_guard lock(mutex_); }
  changed_.notify_one();
}

pc::Nanos SpeakerAudio::machine_now() const {
  if (settings_.machine_time) return settings_.machine_time();
  return pc::Nanos(steady_ns() - steady_minus_machine_ns_.load(std::memory_order_relaxed));
}

}  // namespace host
