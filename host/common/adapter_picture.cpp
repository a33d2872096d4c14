#include "host/common/adapter_picture.h"

namespace host {

AdapterPicture adapter_picture(const pc::video::Video& video) {
  AdapterPicture picture;
  const auto display = video.graphics_display();
  if (!display || display->width <= 0 || display->height <= 0) return picture;
  picture.width = display->width;
  picture.height = display->height;
  picture.rgb.resize(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 3);
  std::size_t at = 0;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const pc::Rgb colour = video.pixel_colour(x, y);
      picture.rgb[at++] = colour.red;
      picture.rgb[at++] = colour.green;
      picture.rgb[at++] = colour.blue;
    }
  }
  return picture;
}

}  // namespace host
