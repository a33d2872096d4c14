#include "host/audio/speaker_renderer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace host {

double frame_at(pc::Nanos t, int sample_rate_hz) {
  // Whole seconds apart from the rest, so that hours of machine time keep their sub-frame precision.
  constexpr std::int64_t ns_per_s = 1'000'000'000;
  const std::int64_t seconds = t.count() / ns_per_s;
  const std::int64_t rest = t.count() % ns_per_s;
  return static_cast<double>(seconds * sample_rate_hz) +
         static_cast<double>(rest) * sample_rate_hz / static_cast<double>(ns_per_s);
}

SpeakerRenderer::SpeakerRenderer(int sample_rate_hz)
    : sample_rate_hz_(sample_rate_hz),
      highest_tone_hz_(sample_rate_hz * BandLimitedStep::cutoff_per_sample_rate),
      click_frames_(sample_rate_hz * click_ms / 1000.0),
      leak_(std::exp(-2.0 * std::numbers::pi * dc_blocker_hz / sample_rate_hz)) {}

void SpeakerRenderer::change(double frame, const pc::SpeakerEvent& state) {
  frame = std::max({frame, last_change_frame_, static_cast<double>(next_frame_)});
  last_change_frame_ = frame;
  changes_.push_back({frame, state});
}

void SpeakerRenderer::render(std::span<float> out) {
  for (float& sample : out) {
    // A step at a position in [n, n + 1) starts to move frame n + 1; all of them must be known first.
    advance_to(static_cast<double>(next_frame_ + 1));
    double& increment = increments_[static_cast<std::size_t>(next_frame_ % ring_frames)];
    output_ = output_ * leak_ + increment;
    increment = 0;
    sample = static_cast<float>(output_);
    ++next_frame_;
  }
}

void SpeakerRenderer::advance_to(double end) {
  for (;;) {
    enum class Next { none, change, edge, click_end } next = Next::none;
    double at = end;
    if (!changes_.empty() && changes_.front().frame < at) {
      at = changes_.front().frame;
      next = Next::change;
    }
    if (tone_on_) {
      const double target = tone_value_ > 0 ? 0.5 : 1.0;  // the end of the high or the low half
      const double edge = cursor_ + std::max(0.0, target - phase_) / cycles_per_frame_;
      if (edge < at) {
        at = edge;
        next = Next::edge;
      }
    }
    if (click_on_ && click_end_ < at) {
      at = std::max(click_end_, cursor_);
      next = Next::click_end;
    }
    at = std::max(at, cursor_);
    if (tone_on_) phase_ += (at - cursor_) * cycles_per_frame_;
    cursor_ = at;
    switch (next) {
      case Next::none:
        return;
      case Next::change:
        apply(changes_.front().state);
        changes_.pop_front();
        break;
      case Next::edge:
        flip_square_wave();
        break;
      case Next::click_end:
        click_on_ = false;
        add_step(-level);
        break;
    }
  }
}

void SpeakerRenderer::apply(const pc::SpeakerEvent& state) {
  // Port 61h bit 1 with the timer's gate (bit 0) clear drives the cone directly; each push is a click.
  // One click at a time: a push while the cone is still out adds nothing.
  const bool push = !state.timer_gate && state.speaker_data && !state_.speaker_data;
  if (push && !click_on_) {
    click_on_ = true;
    click_end_ = cursor_ + click_frames_;
    add_step(level);
  }
  const bool audible = state.tone() && state.frequency_hz() <= highest_tone_hz_;
  if (audible) {
    // A new divisor keeps the wave's phase; only the rate of its cycles changes.
    cycles_per_frame_ = state.frequency_hz() / sample_rate_hz_;
    if (!tone_on_) {
      // Opening the gate starts channel 2 in mode 3 with its output high.
      tone_on_ = true;
      phase_ = 0;
      add_step(level - tone_value_);
      tone_value_ = level;
    }
  } else if (tone_on_) {
    tone_on_ = false;
    add_step(-tone_value_);
    tone_value_ = 0;
  }
  state_ = state;
}

void SpeakerRenderer::flip_square_wave() {
  const bool was_high = tone_value_ > 0;
  phase_ = was_high ? 0.5 : 0.0;
  const double value = was_high ? -level : level;
  add_step(value - tone_value_);
  tone_value_ = value;
}

void SpeakerRenderer::add_step(double height) {
  const double whole = std::floor(cursor_);
  BandLimitedStep::increments(cursor_ - whole, scratch_);
  auto frame = static_cast<std::int64_t>(whole);
  for (double increment : scratch_) {
    increments_[static_cast<std::size_t>(frame % ring_frames)] += height * increment;
    ++frame;
  }
}

}  // namespace host
