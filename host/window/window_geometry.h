// Where the monitor's picture goes in a window: its shown size at a 4:3 monitor's aspect, the window's
// first size, and the picture's place, black bars around it, in a window of any size.
#pragma once

#include <cstdint>
#include <vector>

namespace host {

struct Size {
  int width = 0;
  int height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

// A picture as a monitor of `aspect` (width over height) shows it, one screen pixel a picture column: at
// 4:3, 720 x 400 text as 720 x 540, the 640 x 350 EGA picture as 640 x 480, 320 x 200 as 320 x 240.
Size shown_size(Size picture, double aspect);

// The window's first inner size: the shown picture at the largest whole multiple that fits the space
// (the desktop's usable area less the window's frame); scaled down to fit, aspect kept, where even the
// shown size does not.
Size first_window_size(Size shown, Size space);

// The largest rectangle of the shown picture's aspect in an output of `output`, centred.
Rect picture_place(Size shown, Size output);

// Nearest-neighbour resampling: for each of `out` pixels the picture pixel that its centre falls in.
std::vector<int> nearest_sources(int out, int in);

}  // namespace host
