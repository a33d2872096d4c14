/*
 * Collects speaker events while the machine runs and turns them into samples only at the end. The
 * constructor opens the writer and registers as a listener, on_speaker() just stores, and finish()
 * replays the stored events through a renderer, block by block, into the writer. finished_ guards
 * that step, so an explicit call followed by the destructor writes the file once.
 */
#include "host/audio/wav_recorder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace host {

SoundMessages messages_on_stderr() {
  return [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
}

WavRecorder::WavRecorder(pc::Machine& machine, const std::filesystem::path& path, int sample_rate_hz,
                         SoundMessages say)
    : machine_(machine),
      path_(path),
      sample_rate_hz_(sample_rate_hz),
      say_(std::move(say)),
      writer_(path, static_cast<std::uint32_t>(sample_rate_hz)) {
  if (!writer_.ok()) {
    ok_ = false;
    // Marks the recording as over, so that the destructor's finish() neither removes a listener
    // that was never added nor reads the last of an empty events_.
    finished_ = true;
    say_("sound: " + path_.string() + ": " + writer_.error() + "; the sound is not recorded");
    return;
  }
  // The speaker may already sound when the recording starts.
  events_.push_back(machine_.speaker.state(machine_.now()));
  machine_.speaker.add_listener(this);
}

WavRecorder::~WavRecorder() {
  finish();
}

void WavRecorder::on_speaker(const pc::SpeakerEvent& event) {
  events_.push_back(event);
}

void WavRecorder::finish(std::optional<pc::Nanos> end) {
  if (finished_) return;
  finished_ = true;
  machine_.speaker.remove_listener(this);

  const double settle_frames = sample_rate_hz_ * SpeakerRenderer::click_ms / 1000.0 + BandLimitedStep::taps;
  double end_frame = frame_at(events_.back().at, sample_rate_hz_) + settle_frames;
  if (end) end_frame = frame_at(*end, sample_rate_hz_);
  end_frame = std::max(end_frame, frame_at(machine_.now(), sample_rate_hz_));
  const auto frames = static_cast<std::int64_t>(std::ceil(end_frame));

  // The renderer's output lags by the band-limiting kernel's delay; the file skips it, so that its
  // frame n is machine time n / rate.
  SpeakerRenderer renderer(sample_rate_hz_);
  for (const pc::SpeakerEvent& event : events_) renderer.change(frame_at(event.at, sample_rate_hz_), event);
  std::vector<float> block(4096);
  renderer.render(std::span(block).first(SpeakerRenderer::delay_frames));
  // 10000 frames go out as 4096, 4096 and 1808. A failed or full writer ends the loop early, and
  // close() below still runs, to report the failure or to store the sizes.
  for (std::int64_t done = 0; done < frames && writer_.ok() && !writer_.full();) {
    const auto count = static_cast<std::size_t>(std::min<std::int64_t>(frames - done, std::ssize(block)));
    renderer.render(std::span(block).first(count));
    writer_.write(std::span(block).first(count));
    done += static_cast<std::int64_t>(count);
  }
  if (writer_.full())
    say_("sound: " + path_.string() + ": reached the 4 GiB limit of a WAV file; the rest is not recorded");
  if (!writer_.close()) {
    ok_ = false;
    say_("sound: " + path_.string() + ": " + writer_.error() + "; the sound is not recorded");
  }
}

}  // namespace host
