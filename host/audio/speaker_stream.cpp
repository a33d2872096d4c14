#include "host/audio/speaker_stream.h"

#include <algorithm>
#include <cmath>

namespace host {

namespace {

constexpr double ns_per_s = 1e9;
// The device's clock and the machine's drift apart (a device may run a few per cent fast or slow), and
// the requests come with some jitter. The placement is an alpha-beta tracker of the machine time of
// frame 0: each block it predicts that time from the drift seen so far, and moves the prediction and the
// drift by shares of what the request's time says. The shares start large, so that the first requests
// settle it fast, and shrink to follow_share. A difference beyond jump_limit (after a stall or a
// suspend) is taken at once. The drift is learnt only once the placement has settled, or the first
// requests' jitter would pass into it.
constexpr double follow_share = 1.0 / 64;
constexpr pc::Nanos jump_limit = pc::milliseconds(60);
constexpr std::int64_t settle_placements = 64;
constexpr double max_lag_share = 1.5;

}  // namespace

SpeakerStream::SpeakerStream(int sample_rate_hz, pc::Nanos scheduling_offset, const pc::SpeakerEvent& initial,
                             pc::Nanos rest_after)
    : scheduling_offset_(scheduling_offset),
      rest_after_frames_(rest_after == never_rest
                             ? std::numeric_limits<double>::infinity()
                             : static_cast<double>(rest_after.count()) * sample_rate_hz / ns_per_s),
      renderer_(sample_rate_hz),
      offset_(scheduling_offset) {
  renderer_.change(0, initial);
}

void SpeakerStream::push(const pc::SpeakerEvent& event) {
  const std::lock_guard lock(queue_mutex_);
  if (queue_.size() >= max_queued_events) queue_.pop_front();
  queue_.push_back(event);
}

bool SpeakerStream::has_queued_events() const {
  const std::lock_guard lock(queue_mutex_);
  return !queue_.empty();
}

void SpeakerStream::resume() {
  silent_frames_ = 0;
  fresh_start_ = true;
  first_event_due_ = true;
  resting_ = false;
}

double SpeakerStream::frame_of(pc::Nanos t) const {
  return (static_cast<double>(t.count()) - origin_ns_) * renderer_.sample_rate_hz() / ns_per_s;
}

void SpeakerStream::place_block(pc::Nanos machine_now, std::size_t frames_in_block) {
  const double ns_per_frame = ns_per_s / renderer_.sample_rate_hz();
  const double start_frame = static_cast<double>(renderer_.rendered_frames());
  const double now = static_cast<double>(machine_now.count());
  const bool resumed = fresh_start_ && placements_ > 0;
  if (fresh_start_) {
    fresh_start_ = false;
    // The events that waited since the speaker woke sound from the block's start on, at their distances.
    const pc::Nanos waited = waiting_.empty() ? pc::Nanos{} : machine_now - waiting_.front().at;
    offset_ = std::clamp(waited, scheduling_offset_, std::max(scheduling_offset_, max_offset_after_rest));
  }
  const double wanted_origin = now - static_cast<double>(offset_.count()) - start_frame * ns_per_frame;
  const double frames = start_frame - last_placed_frame_;
  last_placed_frame_ = start_frame;
  origin_ns_ += drift_ns_per_frame_ * frames;
  const double difference = wanted_origin - origin_ns_;
  if (resumed) {
    // After a rest the timeline starts again at the device's request; the tracker keeps what it has learnt
    // of the device, and follows it as gently as before, or the first notes would follow its jitter.
    origin_ns_ = wanted_origin;
  } else if (placements_ == 0 || std::abs(difference) > static_cast<double>(jump_limit.count())) {
    origin_ns_ = wanted_origin;
    placements_ = 1;
  } else {
    ++placements_;
    const double share = std::max(follow_share, 1.0 / static_cast<double>(placements_));
    origin_ns_ += share * difference;
    // Once the placement has settled, the drift follows at share^2 / (2 - share): critically damped.
    if (placements_ > settle_placements && frames > 0)
      drift_ns_per_frame_ += share * share / (2 - share) * difference / frames;
  }
  // Whatever the tracker says, the block ends no later than now (its events are all known) and starts no
  // more than max_lag_share offsets before now.
  const double latest = now - (start_frame + static_cast<double>(frames_in_block)) * ns_per_frame;
  const double earliest =
      now - max_lag_share * static_cast<double>(offset_.count()) - start_frame * ns_per_frame;
  origin_ns_ = std::min(std::max(origin_ns_, earliest), latest);
}

void SpeakerStream::fill(std::span<float> out, pc::Nanos machine_now) {
  if (resting_) {
    std::fill(out.begin(), out.end(), 0.0f);
    return;
  }
  {
    const std::lock_guard lock(queue_mutex_);
    waiting_.insert(waiting_.end(), queue_.begin(), queue_.end());
    queue_.clear();
  }
  while (waiting_.size() > max_queued_events) waiting_.pop_front();
  place_block(machine_now, out.size());

  const double start = static_cast<double>(renderer_.rendered_frames());
  const double end = start + static_cast<double>(out.size());
  SpeakerLatency seen;
  while (!waiting_.empty()) {
    const pc::SpeakerEvent& event = waiting_.front();
    double frame = frame_of(event.at);
    if (frame >= end) break;
    if (frame < start) {
      if (static_cast<double>(event.at.count()) < last_block_end_ns_) ++seen.late_events;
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
    if (first_event_due_) {
      first_event_due_ = false;
      seen.first_events = 1;
      seen.max_first_to_frame = to_frame;
    }
    ++seen.events;
    waiting_.pop_front();
  }
  renderer_.render(out);
  last_block_end_ns_ = origin_ns_ + end * ns_per_s / renderer_.sample_rate_hz();
  silent_frames_ =
      renderer_.sounding() || !waiting_.empty() ? 0 : silent_frames_ + static_cast<double>(out.size());
  if (silent_frames_ >= rest_after_frames_) resting_ = true;

  if (seen.events == 0) return;
  const std::lock_guard lock(stats_mutex_);
  latency_.min_to_callback =
      latency_.events == 0 ? seen.min_to_callback : std::min(latency_.min_to_callback, seen.min_to_callback);
  latency_.max_to_callback = std::max(latency_.max_to_callback, seen.max_to_callback);
  latency_.total_to_callback += seen.total_to_callback;
  latency_.max_to_frame = std::max(latency_.max_to_frame, seen.max_to_frame);
  latency_.events += seen.events;
  latency_.late_events += seen.late_events;
  latency_.first_events += seen.first_events;
  latency_.max_first_to_frame = std::max(latency_.max_first_to_frame, seen.max_first_to_frame);
}

SpeakerLatency SpeakerStream::latency() const {
  const std::lock_guard lock(stats_mutex_);
  return latency_;
}

}  // namespace host
