#include "host/common/adapter_picture.h"

#include <array>
#include <optional>

namespace host {

AdapterPicture adapter_picture(const pc::video::Video& video) {
  AdapterPicture picture;
  const auto display = video.graphics_display();
  if (!display || display->width <= 0 || display->height <= 0) return picture;
  picture.width = display->width;
  picture.height = display->height;
  picture.rgb.resize(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 3);
  // One pixel of each value is enough to learn the colour the palette gives it: a frame costs the
  // memory's reads, not a walk through the palette and the DAC for every pixel.
  std::array<std::optional<pc::Rgb>, 256> colour_of_value{};
  std::size_t at = 0;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      auto& known = colour_of_value[video.pixel_value(x, y)];
      if (!known) known = video.pixel_colour(x, y);
      const pc::Rgb colour = *known;
      picture.rgb[at++] = colour.red;
      picture.rgb[at++] = colour.green;
      picture.rgb[at++] = colour.blue;
    }
  }
  return picture;
}

}  // namespace host
