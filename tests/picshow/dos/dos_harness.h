// Runs a DOS executable on libx86emu as DOS would load it, with the interrupts, ports and display
// memory of the viewer served by a pc::Machine: the same virtual adapters the Linux viewer draws on.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pc/machine.h"
#include "pc/video/configuration.h"
#include "pc/video/video.h"
#include "pc/virtual_clock.h"

namespace picshow::dos {

struct PortWrite {
  std::uint16_t port = 0;
  std::uint8_t value = 0;
  bool interrupts_enabled = true;
  friend bool operator==(const PortWrite&, const PortWrite&) = default;
};

struct DosRun {
  bool ended = false;  // through interrupt 21h function 4Ch
  int return_code = -1;
  std::string printed;  // what function 09h printed
  std::string fault;    // why the run stopped otherwise: a call the harness does not serve, a runaway
  // The display hardware as it stood when the program waited for its key; nullopt if it never did.
  std::optional<pc::video::Video> shown;
  std::vector<PortWrite> port_writes;
  std::vector<std::uint8_t> modes_set;  // by interrupt 10h function 00h, in order
  // The display hardware just before the last of those mode sets, which clears what the program left.
  std::optional<pc::video::Video> before_last_mode_set;
};

// The load segment of the program's prefix; the load image starts 10h paragraphs higher.
inline constexpr std::uint16_t prefix_segment = 0x0800;
inline constexpr std::uint16_t image_segment = prefix_segment + 0x10;

class DosHarness {
 public:
  explicit DosHarness(pc::video::Configuration configuration);

  // Loads `file` with `command_tail` in its prefix and runs it until it ends, faults or runs away.
  DosRun run(std::span<const std::uint8_t> file, std::string_view command_tail);

  pc::VirtualClock clock;
  pc::Machine machine{clock};
};

}  // namespace picshow::dos
