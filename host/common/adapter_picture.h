// The picture that a graphics mode shows, pixel by pixel, from the adapter's memory and palette: what
// the terminal hosts encode for the terminal and what the monitor shows.
#pragma once

#include <cstdint>
#include <vector>

#include "pc/video/video.h"

namespace host {

// RGB pixels, three bytes each, row by row; empty in a text mode.
struct AdapterPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
  friend bool operator==(const AdapterPicture&, const AdapterPicture&) = default;
};
AdapterPicture adapter_picture(const pc::video::Video& video);

}  // namespace host
