#include "host/audio/speaker_stream.h"

#include <algorithm>
#include <cmath>

namespace host {

namespace {

constexpr double ns_per_s = 1e9;
// The device's clock and the machine's drift apart (a device may run a few per cent fast or slow), and
// the requests come with some jitter. The placement is a tracker of the machine time of frame 0: each
// block it predicts that time from the device's pace, and moves the prediction by a share of what the
// request's time says. The share starts large, so that the first requests settle it fast, and shrinks to
// follow_share. A difference beyond jump_limit (after a stall or a suspend) is taken at once.
constexpr double follow_share = 1.0 / 64;
constexpr pc::Nanos jump_limit = pc::milliseconds(60);
constexpr double max_lag_share = 1.5;
// The pace follows the device's last ten seconds or so of requests, and is taken once its standard error
// is below 0.1 %: until then a sound card (within a few hundredths of a per cent) is nearer its nominal
// rate than to the estimate of its jittery first requests.
constexpr double pace_forget_share = 1.0 / 1024;
constexpr double max_pace_error = 0.001;
// A request that comes less than half a block after the one before is part of a burst (the device filling
// its buffer): its time says nothing of the device's pace. A run's first requests tell how long a burst
// it starts with: how far its first request lies off the line through the others.
constexpr double burst_share = 0.5;
constexpr int startup_requests = 12;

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

void SpeakerStream::PaceEstimate::add(double frame, double machine_ns) {
  const double keep = 1 - pace_forget_share;
  weight_ = weight_ * keep + 1;
  earlier_weight_ *= keep;
  for (double* sum :
       {&frame_frame_, &frame_ns_, &ns_ns_, &earlier_frame_frame_, &earlier_frame_ns_, &earlier_ns_ns_})
    *sum *= keep;
  const double frame_difference = frame - mean_frame_;
  const double previous_mean_ns = mean_ns_;
  mean_frame_ += frame_difference / weight_;
  mean_ns_ += (machine_ns - mean_ns_) / weight_;
  frame_frame_ += frame_difference * (frame - mean_frame_);
  frame_ns_ += frame_difference * (machine_ns - mean_ns_);
  ns_ns_ += (machine_ns - previous_mean_ns) * (machine_ns - mean_ns_);
}

void SpeakerStream::PaceEstimate::new_run() {
  earlier_weight_ += weight_;
  earlier_frame_frame_ += frame_frame_;
  earlier_frame_ns_ += frame_ns_;
  earlier_ns_ns_ += ns_ns_;
  weight_ = mean_frame_ = mean_ns_ = frame_frame_ = frame_ns_ = ns_ns_ = 0;
}

double SpeakerStream::PaceEstimate::ns_per_frame(double nominal_ns_per_frame) const {
  const double frame_frame = frame_frame_ + earlier_frame_frame_;
  const double weight = weight_ + earlier_weight_;
  if (frame_frame <= 0 || weight <= 3) return nominal_ns_per_frame;
  const double slope = (frame_ns_ + earlier_frame_ns_) / frame_frame;
  // The slope's standard error, from the scatter of the requests about their lines.
  const double scatter = std::max(0.0, ns_ns_ + earlier_ns_ns_ - slope * slope * frame_frame) / (weight - 3);
  const bool told = scatter / frame_frame <= std::pow(max_pace_error * nominal_ns_per_frame, 2);
  return told ? slope : nominal_ns_per_frame;
}

std::optional<double> SpeakerStream::PaceEstimate::machine_ns_at(double frame, double ns_per_frame) const {
  if (weight_ < 2) return std::nullopt;
  return mean_ns_ + (frame - mean_frame_) * ns_per_frame;
}

void SpeakerStream::learn_device(pc::Nanos machine_now, double start_frame, std::size_t frames_in_block) {
  const double ns_per_frame = ns_per_s / renderer_.sample_rate_hz();
  const double now = static_cast<double>(machine_now.count());
  if (run_requests_ == 0) {
    run_start_ns_ = now;
    run_start_frame_ = start_frame;
  } else if (now - previous_request_ns_ >=
             burst_share * static_cast<double>(frames_in_block) * ns_per_frame) {
    pace_.add(start_frame, now);
  }
  previous_request_ns_ = now;
  if (++run_requests_ != startup_requests) return;
  const std::optional<double> on_line =
      pace_.machine_ns_at(run_start_frame_, pace_.ns_per_frame(ns_per_frame));
  if (!on_line) return;
  const double block_ns = static_cast<double>(frames_in_block) * ns_per_frame;
  const double max_lead_ns = static_cast<double>(max_offset_after_rest.count());
  startup_lead_ns_ =
      std::clamp(std::round((run_start_ns_ - *on_line) / block_ns) * block_ns, 0.0, max_lead_ns);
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
    pace_.new_run();
    run_requests_ = 0;
  }
  const double wanted_origin = now - static_cast<double>(offset_.count()) - start_frame * ns_per_frame;
  const double frames = start_frame - last_placed_frame_;
  last_placed_frame_ = start_frame;
  origin_ns_ += (pace_.ns_per_frame(ns_per_frame) - ns_per_frame) * frames;
  const double difference = wanted_origin - origin_ns_;
  if (resumed) {
    // After a rest the timeline starts again at the device's request; the pace is the one learnt of the
    // device, and the tracker follows it as gently as before, or the first notes would follow its jitter.
    // The burst that the device starts with is placed before the offset, as its line of requests has it.
    origin_ns_ = wanted_origin - startup_lead_ns_;
  } else if (placements_ == 0 || std::abs(difference) > static_cast<double>(jump_limit.count())) {
    origin_ns_ = wanted_origin;
    if (placements_ > 0) {
      pace_.new_run();
      run_requests_ = 0;
    }
    placements_ = 1;
  } else {
    ++placements_;
    origin_ns_ += std::max(follow_share, 1.0 / static_cast<double>(placements_)) * difference;
  }
  learn_device(machine_now, start_frame, frames_in_block);
  // Whatever the tracker says, the block ends no later than now (its events are all known) and starts no
  // more than max_lag_share offsets (and the device's burst) before now.
  const double latest = now - (start_frame + static_cast<double>(frames_in_block)) * ns_per_frame;
  const double earliest = now - max_lag_share * static_cast<double>(offset_.count()) - startup_lead_ns_ -
                          start_frame * ns_per_frame;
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
