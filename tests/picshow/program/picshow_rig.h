// picshow on a machine of a chosen configuration, on a virtual clock: what it printed, what the display
// showed while it waited for the key, and how it ended.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/machine.h"
#include "pc/virtual_clock.h"
#include "picshow/dos_viewer/dos_viewer.h"
#include "picshow/format/picture_writer.h"
#include "picshow/program/picshow.h"

namespace picshow_test {

struct Run {
  int code = -1;
  std::string output;
  bool waited_for_key = false;
  std::unique_ptr<pc::video::Video> shown;  // the display at the key wait
};

struct PicshowRig {
  pc::VirtualClock clock;
  pc::Machine machine{clock};
  bool key_given = false;
  std::unique_ptr<pc::video::Video> shown;

  explicit PicshowRig(pc::video::Configuration configuration = pc::video::Configuration::vga) {
    machine.set_video_configuration(configuration);
    clock.on_advance = [this](pc::Nanos now) { machine.timer.run_until(now); };
    clock.key_ready = [this] { return !machine.keyboard.empty(); };
    clock.on_idle = [this] {
      if (key_given) return false;
      shown = std::make_unique<pc::video::Video>(machine.video);
      key_given = true;
      return machine.keyboard.push({' ', 0x39});
    };
  }

  Run run(std::string_view tail, const std::vector<std::uint8_t>& file) {
    Run result;
    result.code = picshow::run_picshow(machine, tail, file);
    result.output = machine.standard_output;
    result.waited_for_key = key_given;
    result.shown = std::move(shown);
    return result;
  }
};

// A picture file from pixels, through the format's own writer.
inline std::vector<std::uint8_t> picture_file(const picshow::Picture& picture, bool packed = true) {
  std::string error;
  auto file = picshow::write_picture_file(picture, picshow::dos_viewer(), error, {.packed = packed});
  if (!file) throw std::runtime_error(error);
  return *file;
}

}  // namespace picshow_test
