// The speaker's events on their way from the machine's thread to an audio device's thread.
//
// The device asks for frames at its own pace. Each request comes with the machine's time, and the block
// is placed so that its first frame sounds what the machine did `scheduling_offset` earlier: every event
// keeps its distance to the others, as on the machine, and reaches the device one offset after it
// happened. The offset must exceed one device buffer, so that an event is queued before its block is made.
//
// A stream may rest: once the speaker has been silent for a while it makes only silence and leaves new
// events queued, so that its owner can close the device; after resume() the device's next request starts
// the timeline afresh, with the events that waited whole, however long the device took to open again.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <mutex>
#include <optional>
#include <span>

#include "host/audio/speaker_renderer.h"
#include "pc/speaker.h"
#include "pc/time.h"

namespace host {

// How long the events took from the machine to the audio device's callback.
struct SpeakerLatency {
  std::int64_t events = 0;
  // Events that came after their frames were made; they sound at the start of the next block. An event
  // in a stretch of machine time that no block covers (the placement moves on over it when the device
  // runs slower than the machine) sounds at the start of the next block too, but came in time.
  std::int64_t late_events = 0;
  // From the event's machine time to the callback that hands its first frame to the device.
  pc::Nanos min_to_callback{};
  pc::Nanos max_to_callback{};
  pc::Nanos total_to_callback{};
  // From the event's machine time to its first frame's place in the block (the callback's time plus the
  // frame's offset in the block): what the device adds by its own buffering comes on top.
  pc::Nanos max_to_frame{};
  // The same for the first event of each run of the device (from its start, and after every rest): what
  // opening the device again added.
  std::int64_t first_events = 0;
  pc::Nanos max_first_to_frame{};

  pc::Nanos mean_to_callback() const {
    return events == 0 ? pc::Nanos{} : pc::Nanos(total_to_callback.count() / events);
  }
};

class SpeakerStream {
 public:
  // More events than this waiting for the device (which then has stopped asking) drop the oldest; each
  // event holds the whole speaker state, so the sound resumes right.
  static constexpr std::size_t max_queued_events = 1 << 16;
  // The events that waited for a device to open keep their distances, the whole run that much later; a
  // device that took longer than this cuts its first sound short instead of delaying everything after it.
  static constexpr pc::Nanos max_offset_after_rest = pc::milliseconds(100);
  static constexpr pc::Nanos never_rest = pc::Nanos::max();

  // The stream's first frame sounds the speaker's state at the start, `initial`; it is no event, so it
  // counts in no latency. The stream rests after `rest_after` of silence; that should outlast the DC
  // blocker's fading (a few tenths of a second), or the rest may cut off a faint remainder.
  SpeakerStream(int sample_rate_hz, pc::Nanos scheduling_offset, const pc::SpeakerEvent& initial = {},
                pc::Nanos rest_after = never_rest);

  // The machine's thread.
  void push(const pc::SpeakerEvent& event);
  // Whether events wait to be taken by the device (any thread).
  bool has_queued_events() const;

  // The device's thread: the next out.size() frames, with the machine's time at the request. Silence,
  // leaving the events queued, while the stream rests.
  void fill(std::span<float> out, pc::Nanos machine_now);

  // Whether the stream rests (any thread).
  bool resting() const { return resting_.load(); }
  // Ends a rest, while no device's thread runs fill: the next fill places its block afresh.
  void resume();

  SpeakerLatency latency() const;
  int sample_rate_hz() const { return renderer_.sample_rate_hz(); }

 private:
  // The device's pace: how many nanoseconds of the machine's time its frames take, from the times of its
  // requests against their frames. A least-squares line through each run of the device (the run's own
  // intercept, the slope shared with the runs before), the oldest requests fading, so that the pace is
  // known as soon as the device opens again.
  class PaceEstimate {
   public:
    void add(double frame, double machine_ns);
    // A new run of the device (after a rest or a jump): a new intercept, the same slope.
    void new_run();
    // Nanoseconds a frame, once the requests tell it closely enough; the nominal value before.
    double ns_per_frame(double nominal_ns_per_frame) const;
    // The machine time at `frame` on this run's line of requests with the given pace; nullopt before the
    // run has two requests.
    std::optional<double> machine_ns_at(double frame, double ns_per_frame) const;

   private:
    double weight_ = 0;
    double mean_frame_ = 0;
    double mean_ns_ = 0;
    double frame_frame_ = 0;  // the run's weighted sums of squares and products about its means
    double frame_ns_ = 0;
    double ns_ns_ = 0;
    double earlier_weight_ = 0;  // the same of the earlier runs
    double earlier_frame_frame_ = 0;
    double earlier_frame_ns_ = 0;
    double earlier_ns_ns_ = 0;
  };

  void place_block(pc::Nanos machine_now, std::size_t frames_in_block);
  void learn_device(pc::Nanos machine_now, double start_frame, std::size_t frames_in_block);
  double frame_of(pc::Nanos t) const;

  const pc::Nanos scheduling_offset_;
  const double rest_after_frames_;

  mutable std::mutex queue_mutex_;
  std::deque<pc::SpeakerEvent> queue_;

  std::atomic<bool> resting_{false};

  // Touched only by the device's thread (or while none runs), apart from latency_ (under stats_mutex_).
  std::deque<pc::SpeakerEvent> waiting_;  // taken from the queue, due in a later block
  SpeakerRenderer renderer_;
  bool fresh_start_ = true;      // the next block starts the timeline: the first, or the first after a rest
  bool first_event_due_ = true;  // the next event taken is the first of this run of the device
  pc::Nanos offset_{};           // the scheduling offset of this run: the set one, or more after a rest
  double silent_frames_ = 0;     // frames made since the speaker last sounded
  std::int64_t placements_ = 0;  // blocks placed since the first or the last jump
  double origin_ns_ = 0;         // the machine time of frame 0
  double last_placed_frame_ = 0;
  PaceEstimate pace_;
  // This run of the device: its first request and the one before the current.
  double run_start_ns_ = 0;
  double run_start_frame_ = 0;
  double previous_request_ns_ = 0;
  int run_requests_ = 0;
  // How long before its place on the device's line of requests a run's first request came, in whole
  // blocks: a device that fills its buffer at once when it opens asks for several blocks together. The
  // next run places its first block that much earlier, or the burst would play a stretch of the machine's
  // time twice (and the tracker take it back during the first note).
  double startup_lead_ns_ = 0;
  // The machine time of the end of the last block made: an event before it came too late for its frames.
  double last_block_end_ns_ = -std::numeric_limits<double>::infinity();
  mutable std::mutex stats_mutex_;
  SpeakerLatency latency_;
};

}  // namespace host
