// The PC speaker as sound: turns the speaker's timed states into PCM frames (mono, values in [-1, 1]).
//
//   port 61h bits 0 and 1 both set   channel 2's square wave at 1193182 / divisor Hz
//   bit 1 pushed while bit 0 clear   a click: the cone is pushed out and falls back, a 1 ms pulse
//   anything else                    silence
//
// Pure and deterministic: the same states at the same positions give the same frames, however the
// frames are asked for (one call or many small ones).
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <span>

#include "host/audio/band_limited_step.h"
#include "pc/speaker.h"
#include "pc/time.h"

namespace host {

inline constexpr int default_sample_rate_hz = 48000;

// The frame position of a machine time, frame 0 being machine time 0 (fractions of a frame kept).
double frame_at(pc::Nanos t, int sample_rate_hz);

class SpeakerRenderer {
 public:
  // Height of the square wave and of a click. The band-limited edges overshoot by about a tenth of their
  // jump, which brings the peaks to a quarter of full scale: -12 dBFS.
  static constexpr double level = 0.21;
  static constexpr double click_ms = 1.0;
  // Below 5 Hz the output fades, so that whatever level a state leaves behind settles to silence.
  static constexpr double dc_blocker_hz = 5.0;
  // Every sound comes out this many frames after its position (the band-limiting kernel's centre).
  static constexpr int delay_frames = BandLimitedStep::delay_frames;

  explicit SpeakerRenderer(int sample_rate_hz = default_sample_rate_hz);

  int sample_rate_hz() const { return sample_rate_hz_; }
  // Frames rendered so far; the next render() starts with this frame.
  std::int64_t rendered_frames() const { return next_frame_; }

  // The speaker takes `state` at frame position `frame`. Positions must not go back; one before the
  // last queued position or before the next frame to render is taken as that position.
  void change(double frame, const pc::SpeakerEvent& state);
  // Renders the next out.size() frames.
  void render(std::span<float> out);
  // Whether anything still sounds or is to come: a tone, a click, or a change not yet rendered. Once it
  // is false, what is left is the DC blocker's fading remainder.
  bool sounding() const { return tone_on_ || click_on_ || !changes_.empty(); }

 private:
  static constexpr int ring_frames = 64;  // more than the kernel's taps + 1
  struct Change {
    double frame = 0;
    pc::SpeakerEvent state{};
  };

  void advance_to(double end);
  void apply(const pc::SpeakerEvent& state);
  void flip_square_wave();
  void add_step(double height);

  int sample_rate_hz_ = default_sample_rate_hz;
  double highest_tone_hz_ = 0;  // tones above the band-limit are ultrasonic: silence
  double click_frames_ = 0;
  double leak_ = 1;  // the DC blocker's pole

  std::deque<Change> changes_;
  double last_change_frame_ = 0;
  pc::SpeakerEvent state_{};
  double cursor_ = 0;  // the position up to which the ideal signal has become steps

  bool tone_on_ = false;
  double tone_value_ = 0;  // the square wave's current value: +level, -level, or 0
  double phase_ = 0;       // in cycles, [0, 1): high in the first half, as channel 2 in mode 3
  double cycles_per_frame_ = 0;

  bool click_on_ = false;
  double click_end_ = 0;

  std::array<double, ring_frames> increments_{};  // steps' increments for the frames ahead
  BandLimitedStep::Increments scratch_{};
  double output_ = 0;
  std::int64_t next_frame_ = 0;
};

}  // namespace host
