#include "host/monitor/blink.h"

#include <algorithm>

#include "pc/video/video.h"

namespace host {

BlinkPhase blink_phase(pc::Nanos since_power_on) {
  const auto frame = std::max(since_power_on, pc::Nanos{0}) / pc::video::vga_frame_time;
  return {(frame / character_blink_frames) % 2 == 0, (frame / cursor_blink_frames) % 2 == 0};
}

pc::Nanos next_blink_change(pc::Nanos since_power_on) {
  // The character blink changes on every other change of the cursor's.
  constexpr pc::Nanos period = cursor_blink_frames * pc::video::vga_frame_time;
  return (std::max(since_power_on, pc::Nanos{0}) / period + 1) * period;
}

}  // namespace host
