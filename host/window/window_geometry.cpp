/*
 * Works out sizes and positions in whole pixels, keeping no state between calls. The size
 * corrected for the monitor's aspect is what the window sizing and the placing then take as their
 * shown size.
 */
#include "host/window/window_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace host {

Size shown_size(Size picture, double aspect) {
  // Written as a negation so that a NaN aspect also leaves the picture as it is.
  if (!(aspect > 0)) return picture;
  return {picture.width, static_cast<int>(std::lround(picture.width / aspect))};
}

Size first_window_size(Size shown, Size space) {
  if (shown.width <= 0 || shown.height <= 0) return shown;
  const int scale = std::min(space.width / shown.width, space.height / shown.height);
  if (scale >= 1) return {shown.width * scale, shown.height * scale};
  const Rect fitted = picture_place(shown, space);
  return {std::max(fitted.width, 1), std::max(fitted.height, 1)};
}

Rect picture_place(Size shown, Size output) {
  if (shown.width <= 0 || shown.height <= 0 || output.width <= 0 || output.height <= 0) return {};
  // Widths as a product of both sizes, so the rounding stays on the shorter side of the bars.
  const std::int64_t by_width = std::int64_t{output.width} * shown.height;
  const std::int64_t by_height = std::int64_t{output.height} * shown.width;
  Rect place;
  // Cross-multiplied scales: 720 x 540 in 1920 x 1080 compares 1036800 with 777600, so the height
  // limits and the width is 777600 / 540 = 1440.
  if (by_width <= by_height) {
    place.width = output.width;
    place.height = static_cast<int>(by_width / shown.width);
  } else {
    place.height = output.height;
    place.width = static_cast<int>(by_height / shown.height);
  }
  place.width = std::max(place.width, 1);
  place.height = std::max(place.height, 1);
  place.x = (output.width - place.width) / 2;
  place.y = (output.height - place.height) / 2;
  return place;
}

// Pixel i's centre lies (2i + 1) / (2 out) of the way along, rounded down: out 3, in 2 gives 0, 1,
// 1.
std::vector<int> nearest_sources(int out, int in) {
  std::vector<int> sources(static_cast<std::size_t>(std::max(out, 0)));
  for (int i = 0; i < out; ++i)
    sources[static_cast<std::size_t>(i)] =
        static_cast<int>((std::int64_t{2} * i + 1) * in / (std::int64_t{2} * out));
  return sources;
}

}  // namespace host
