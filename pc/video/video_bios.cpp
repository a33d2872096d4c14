/*
 * Carries out interrupt 10h calls on the machine's screen, font and video hardware. Each setter
 * first checks that the adapter has the part concerned and otherwise does nothing, so callers need
 * not test the configuration.
 */
#include "pc/video/video_bios.h"

#include <algorithm>

#include "pc/video/video_rom.h"
#include "pc/video_modes.h"

namespace pc::video {

namespace {

constexpr std::uint8_t columns_of(std::uint8_t mode) {
  return static_cast<std::uint8_t>(columns(mode));
}

// The display combination codes of function 1Ah that the state buffer repeats.
constexpr std::uint8_t vga_colour_display = 0x08;
constexpr std::uint8_t vga_monochrome_display = 0x07;

}  // namespace

CurrentMode current_mode(const Machine& machine) {
  // The mode comes from the text screen's byte, not from Video; a number without a mode reports 0
  // columns.
  const std::uint8_t mode = machine.screen.video_mode;
  return {mode, columns_of(mode), 0};
}

void set_palette_register(Machine& machine, std::uint8_t index, std::uint8_t value) {
  // The index is tested here because PaletteRegisters::set keeps just its low four bits, so 16
  // would overwrite entry 0.
  if (machine.video.has_planes() && index < 16) machine.video.palette.set(index, value);
}

void set_dac_register(Machine& machine, std::uint8_t index, DacColour colour) {
  if (machine.video.has_dac()) machine.video.dac.set_register(index, colour);
}

void load_user_patterns(Machine& machine, std::uint8_t first, int count, int height,
                        std::span<const std::uint8_t> bytes) {
  if (machine.video.has_planes()) machine.font.load_user_patterns(first, count, height, bytes);
}

std::uint8_t functionality_state(Machine& machine, std::span<std::uint8_t, functionality_state_bytes> buffer,
                                 std::uint8_t al) {
  // This must come before the fill, which would otherwise wipe the buffer for a BIOS without the
  // function.
  if (machine.video.configuration().bios != BiosClass::vga) return al;
  std::fill(buffer.begin(), buffer.end(), std::uint8_t{0});
  const std::uint8_t mode = machine.screen.video_mode;
  // A far pointer, low bytes first: 40h 00h 00h C0h is C000:0040h, where VideoRom::install puts
  // the table.
  buffer[0] = static_cast<std::uint8_t>(static_functionality_offset);
  buffer[1] = static_cast<std::uint8_t>(static_functionality_offset >> 8);
  buffer[2] = static_cast<std::uint8_t>(video_rom_segment);
  buffer[3] = static_cast<std::uint8_t>(video_rom_segment >> 8);
  buffer[4] = mode;
  buffer[5] = columns_of(mode);
  buffer[0x22] = 25;
  buffer[0x23] = machine.screen.char_height;
  buffer[0x25] = mode_kind(mode) == ModeKind::monochrome_text ? vga_monochrome_display : vga_colour_display;
  buffer[0x27] = 16;  // colours in the current mode
  return functionality_supported;
}

}  // namespace pc::video
