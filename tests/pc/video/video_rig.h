// A machine on a virtual clock whose timer runs as time passes, with the display hardware chosen.
#pragma once

#include "pc/machine.h"
#include "pc/virtual_clock.h"

namespace video_test {

struct VideoRig {
  pc::VirtualClock clock;
  pc::Machine machine{clock};

  explicit VideoRig(pc::video::Configuration configuration = pc::video::Configuration::vga) {
    clock.on_advance = [this](pc::Nanos now) { machine.timer.run_until(now); };
    machine.set_video_configuration(configuration);
  }
  void poke(std::uint16_t segment, std::uint16_t offset, std::uint8_t value) {
    machine.write_memory({segment, offset}, value);
  }
  // Lit pixels of the graphics screen, as (x, y).
  std::vector<std::pair<int, int>> lit_pixels() const {
    std::vector<std::pair<int, int>> lit;
    const auto display = machine.video.graphics_display();
    if (!display) return lit;
    for (int y = 0; y < display->height; ++y)
      for (int x = 0; x < display->width; ++x)
        if (machine.video.pixel_value(x, y) != 0) lit.emplace_back(x, y);
    return lit;
  }
};

}  // namespace video_test
