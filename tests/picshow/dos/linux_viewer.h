// The Linux picshow on a virtual PC of the same configuration: what the DOS viewer must match.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "pc/video/configuration.h"
#include "pc/video/video.h"

namespace picshow::dos {

struct LinuxRun {
  int return_code = -1;
  std::string printed;
  std::optional<pc::video::Video> shown;  // the display hardware when it waited for its key
};

LinuxRun run_linux_viewer(pc::video::Configuration configuration, std::string_view command_tail,
                          std::span<const std::uint8_t> file);

// The differences between two displays as a readable list; empty when every byte of display memory and
// every colour register agrees.
std::string display_differences(const pc::video::Video& dos, const pc::video::Video& linux_viewer);

}  // namespace picshow::dos
