// What blinks on a VGA's text screen and when: the CRTC's cursor toggles every 8 frames and blinking
// characters every 16, counted from power on at the 400-line modes' 70 Hz.
#pragma once

#include "pc/time.h"

namespace host {

inline constexpr int cursor_blink_frames = 8;
inline constexpr int character_blink_frames = 16;

struct BlinkPhase {
  bool characters_shown = true;  // the foreground of cells with the blink bit
  bool cursor_shown = true;
  friend bool operator==(const BlinkPhase&, const BlinkPhase&) = default;
};

BlinkPhase blink_phase(pc::Nanos since_power_on);
// The first moment after `since_power_on` at which the phase changes.
pc::Nanos next_blink_change(pc::Nanos since_power_on);

}  // namespace host
