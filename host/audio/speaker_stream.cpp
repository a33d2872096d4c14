#include "host/audio/speaker_stream.h"

#include <algorithm>
#include <cmath>

namespace host {

namespace {

constexpr double ns_per_s = 1e9;
// The device's clock and the machine's drift apart, and the requests come with some jitter. The
// placement starts as the mean of the first requests' times, then follows the machine's time by this
// share of each difference, and jumps when they are further apart than the jump limit (after a stall
// or a suspend).
constexpr double follow_share = 1.0 / 64;
constexpr pc::Nanos jump_limit = pc::milliseconds(60);

}  // namespace

SpeakerStream::SpeakerStream(int sample_rate_hz, pc::Nanos scheduling_offset)
    : scheduling_offset_(scheduling_offset), renderer_(sample_rate_hz) {}

void SpeakerStream::push(const pc::SpeakerEvent& event) {
  const std::lock_guard lock(queue_mutex_);
  if (queue_.size() >= max_queued_events) queue_.pop_front();
  queue_.push_back(event);
}

double SpeakerStream::frame_of(pc::Nanos t) const {
  return (static_cast<double>(t.count()) - origin_ns_) * renderer_.sample_rate_hz() / ns_per_s;
}

void SpeakerStream::place_block(pc::Nanos block_start) {
  const double start_frame = static_cast<double>(renderer_.rendered_frames());
  const double wanted_origin =
      static_cast<double>(block_start.count()) - start_frame * ns_per_s / renderer_.sample_rate_hz();
  const double difference = wanted_origin - origin_ns_;
  if (placements_ == 0 || std::abs(difference) > static_cast<double>(jump_limit.count())) {
    origin_ns_ = wanted_origin;
    placements_ = 1;
    return;
  }
  ++placements_;
  origin_ns_ += difference * std::max(follow_share, 1.0 / static_cast<double>(placements_));
}

void SpeakerStream::fill(std::span<float> out, pc::Nanos machine_now) {
  {
    const std::lock_guard lock(queue_mutex_);
    waiting_.insert(waiting_.end(), queue_.begin(), queue_.end());
    queue_.clear();
  }
  while (waiting_.size() > max_queued_events) waiting_.pop_front();
  place_block(machine_now - scheduling_offset_);

  const double start = static_cast<double>(renderer_.rendered_frames());
  const double end = start + static_cast<double>(out.size());
  SpeakerLatency seen;
  while (!waiting_.empty()) {
    const pc::SpeakerEvent& event = waiting_.front();
    double frame = frame_of(event.at);
    if (frame >= end) break;
    if (frame < start) {
      ++seen.late_events;
      frame = start;
    }
    renderer_.change(frame, event);
    const pc::Nanos to_callback = machine_now - event.at;
    const pc::Nanos to_frame =
        to_callback +
        pc::Nanos(static_cast<std::int64_t>((frame - start) * ns_per_s / renderer_.sample_rate_hz()));
    seen.min_to_callback = seen.events == 0 ? to_callback : std::min(seen.min_to_callback, to_callback);
    seen.max_to_callback = std::max(seen.max_to_callback, to_callback);
    seen.total_to_callback += to_callback;
    seen.max_to_frame = std::max(seen.max_to_frame, to_frame);
    ++seen.events;
    waiting_.pop_front();
  }
  renderer_.render(out);

  if (seen.events == 0) return;
  const std::lock_guard lock(stats_mutex_);
  latency_.min_to_callback =
      latency_.events == 0 ? seen.min_to_callback : std::min(latency_.min_to_callback, seen.min_to_callback);
  latency_.max_to_callback = std::max(latency_.max_to_callback, seen.max_to_callback);
  latency_.total_to_callback += seen.total_to_callback;
  latency_.max_to_frame = std::max(latency_.max_to_frame, seen.max_to_frame);
  latency_.events += seen.events;
  latency_.late_events += seen.late_events;
}

SpeakerLatency SpeakerStream::latency() const {
  const std::lock_guard lock(stats_mutex_);
  return latency_;
}

}  // namespace host
