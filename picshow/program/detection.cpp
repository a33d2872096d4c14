#include "picshow/program/detection.h"

#include <array>
#include <cstdint>

#include "pc/video/video_bios.h"
#include "pc/video/video_rom.h"
#include "pc/video_modes.h"
#include "picshow/format/display_setup.h"

namespace picshow {

namespace {

// Bits of the static functionality table's first three bytes: bit n of the 24 is mode n.
struct ModeBit {
  std::size_t byte;
  std::uint8_t mask;
};
constexpr ModeBit mode_07h{0, 0x80};
constexpr ModeBit mode_0Fh{1, 0x80};
constexpr ModeBit mode_10h{2, 0x01};
constexpr ModeBit mode_11h{2, 0x02};

bool lists(pc::Machine& machine, pc::FarAddress table, ModeBit bit) {
  const pc::FarAddress at{table.segment, static_cast<std::uint16_t>(table.offset + bit.byte)};
  return (machine.read_memory(at) & bit.mask) != 0;
}

}  // namespace

bool hercules_present(pc::Machine& machine) {
  constexpr std::uint8_t vertical_sync_bit = 0x80;
  for (;;) {
    const std::uint32_t first = machine.timer.tick_count();
    if ((machine.in(pc::Port::monochrome_status)&vertical_sync_bit) != 0) return true;
    if (machine.timer.tick_count() != first) return false;
  }
}

AdapterCode detect_adapter(pc::Machine& machine) {
  if (machine.read_memory_word({pc::video::video_rom_segment, 0}) != pc::video::rom_signature)
    return AdapterCode::hercules;
  const bool monochrome_text =
      pc::mode_kind(pc::video::current_mode(machine).mode) == pc::ModeKind::monochrome_text;
  const auto mono_or_none = [&] {
    return hercules_present(machine) ? AdapterCode::hercules : AdapterCode::none;
  };

  std::array<std::uint8_t, pc::video::functionality_state_bytes> state{};
  if (pc::video::functionality_state(machine, state) != pc::video::functionality_supported)
    return monochrome_text ? mono_or_none() : AdapterCode::ega;

  const pc::FarAddress table{static_cast<std::uint16_t>(state[2] | state[3] << 8),
                             static_cast<std::uint16_t>(state[0] | state[1] << 8)};
  if (monochrome_text && lists(machine, table, mode_07h)) return mono_or_none();
  if (lists(machine, table, mode_11h)) return AdapterCode::vga;
  // A BIOS that sets mode 0Fh but not the EGA's mode 10h has no 16-colour EGA screen to offer: the
  // CGA's mode 6 is the graphics it surely has.
  if (lists(machine, table, mode_0Fh) && !lists(machine, table, mode_10h)) return AdapterCode::cga;
  return AdapterCode::ega;
}

}  // namespace picshow
