/*
 * Routes bus addresses to the planes, the Hercules or CGA memory or the ROM, and turns the same
 * memories into pixels. The configuration row says which hardware exists, and the mode row which
 * window is open and how its bytes are laid out, so configure and set_mode decide what the later
 * reads, writes and pixel queries see. Hercules graphics is the exception: it depends on the
 * card's own registers and takes precedence over the mode row.
 */
#include "pc/video/video.h"

namespace pc::video {

namespace {

// Input status 1 of an EGA or VGA at 3BAh in mode 7: bit 3 is the vertical retrace of its 70 Hz frame;
// bit 7 is not wired.
constexpr std::uint8_t vertical_retrace = 0b0000'1000;
// About two of the frame's 449 lines, at 14,268,000 / 449 = some 31,800 ns each.
constexpr Nanos vga_retrace_time = Nanos(64'000);

}  // namespace

void Video::configure(Configuration configuration) {
  // The row comes first: the ROM contents, the start mode and the has_ questions are all taken
  // from it.
  row_ = &row(configuration);
  rom.install(row_->bios, row_->modes);
  mode_ = row_->start_mode;
  mode_row_ = video_mode(mode_);
  sequencer.reset_for_mode(false);
  palette = {};
  dac.load_default_registers(false);
  if (row_->hercules_card) hercules.set_text_mode_registers();
}

void Video::set_mode(std::uint8_t mode, bool keep_memory) {
  mode_ = mode;
  // A number without a mode leaves no row, which shuts the planar and CGA graphics windows until
  // the next mode set.
  mode_row_ = video_mode(mode);
  if (has_planes()) {
    const bool chained = kind_of_mode() == ModeKind::chained_256;
    sequencer.reset_for_mode(chained);
    palette = {};
    // Mode 13h gets an identity palette in place of the default one, where entry 6 would be 14h.
    if (chained)
      for (std::uint8_t i = 0; i < 16; ++i) palette.set(i, i);
    if (has_dac()) dac.load_default_registers(chained);
    if (!keep_memory && planar_mode()) planes.clear();
  }
  if (!keep_memory && cga_graphics_mode()) cga_memory.fill(0);
  // The text of mode 7 is the text screen's; the rest of the card's memory the BIOS leaves alone.
  if (kind_of_mode() == ModeKind::monochrome_text && has_hercules()) hercules.set_text_mode_registers();
}

std::optional<std::uint8_t> Video::read(std::uint32_t address) const {
  if (address >= planar_window && address < monochrome_window) {
    if (!planar_mode()) return std::nullopt;
    return planes.read(static_cast<std::uint16_t>(address - planar_window), sequencer.chain_4());
  }
  // This test must precede the colour window's: page 1 of the Hercules lies at the same addresses
  // from B800h, and wins when it is mapped.
  if (address >= monochrome_window && address < monochrome_window + hercules_memory_bytes && has_hercules() &&
      hercules.maps(address - monochrome_window))
    return hercules.memory[address - monochrome_window];
  if (address >= colour_window && address < video_rom_address) {
    if (!cga_graphics_mode()) return std::nullopt;
    return cga_memory[(address - colour_window) % cga_memory_bytes];
  }
  // No upper bound is needed here, as the ROM itself answers nullopt past its 32 KiB.
  if (address >= video_rom_address) return rom.read(address - video_rom_address);
  return std::nullopt;
}

// Bytes for the ROM, or for a window that the mode or card leaves closed, match no branch and
// vanish.
void Video::write(std::uint32_t address, std::uint8_t value) {
  if (address >= planar_window && address < monochrome_window) {
    if (planar_mode())
      planes.write(static_cast<std::uint16_t>(address - planar_window), value, sequencer.map_mask(),
                   sequencer.chain_4());
    return;
  }
  if (address >= monochrome_window && address < monochrome_window + hercules_memory_bytes && has_hercules() &&
      hercules.maps(address - monochrome_window)) {
    hercules.memory[address - monochrome_window] = value;
    return;
  }
  // The CGA's 16 KiB answer twice in the 32 KiB from B800h.
  if (address >= colour_window && address < video_rom_address && cga_graphics_mode())
    cga_memory[(address - colour_window) % cga_memory_bytes] = value;
}

std::span<std::uint8_t> Video::window(std::uint32_t address, std::size_t length) {
  if (length == 0) return {};
  if (address >= planar_window && address < monochrome_window) {
    if (!planar_mode()) return {};
    return planes.window(static_cast<std::uint16_t>(address - planar_window), length, sequencer.map_mask(),
                         sequencer.chain_4());
  }
  // Testing the last byte is enough: page 1 is the part that can be shut off, so a run ending in
  // page 0 lies wholly within it.
  if (address >= monochrome_window && address + length <= monochrome_window + hercules_memory_bytes &&
      has_hercules() && hercules.maps(static_cast<std::uint32_t>(address + length - 1 - monochrome_window)))
    return std::span<std::uint8_t>(hercules.memory.data() + (address - monochrome_window), length);
  if (address >= colour_window && cga_graphics_mode()) {
    const std::size_t offset = (address - colour_window) % cga_memory_bytes;
    // A run may not cross from one 16 KiB copy to the next, since its bytes would wrap to the
    // start: two bytes from BBFFFh have offset 3FFFh and give an empty span.
    if (address + length <= video_rom_address && offset + length <= cga_memory_bytes)
      return std::span<std::uint8_t>(cga_memory.data() + offset, length);
  }
  return {};
}

std::uint8_t Video::read_monochrome_status(Nanos now) const {
  if (has_hercules()) return hercules.read_status(now);
  // The retrace opens each frame, so the bit is set for the first 64,000 ns after every multiple
  // of the frame time.
  if (has_planes() && kind_of_mode() == ModeKind::monochrome_text)
    return (now % vga_frame_time) < vga_retrace_time ? vertical_retrace : 0x00;
  return 0xFF;
}

std::optional<GraphicsDisplay> Video::graphics_display() const {
  if (has_hercules() && hercules.graphics_shown()) return GraphicsDisplay{hercules_width, hercules_rows};
  if (!cga_graphics_mode() && !planar_mode()) return std::nullopt;
  return GraphicsDisplay{mode_row_->width, mode_row_->height};
}

// The coordinates are not checked, so callers must stay inside the size that graphics_display
// returns.
std::uint8_t Video::pixel_value(int x, int y) const {
  // The leftmost pixel is the top bit: x = 10 reads bit 5 of its byte.
  const auto bit_of = [x](std::uint8_t byte) { return static_cast<std::uint8_t>((byte >> (7 - x % 8)) & 1); };
  if (has_hercules() && hercules.graphics_shown()) {
    // Rows are spread over four banks by y mod 4. On page 0, (10, 5) is in bank 1, second row,
    // second byte: 2000h + 90 + 1 = 205Bh.
    const std::size_t offset = hercules.shown_page_offset() + (y & 3) * hercules_bank_bytes +
                               static_cast<std::size_t>(y >> 2) * hercules_row_bytes + x / 8;
    return bit_of(hercules.memory[offset]);
  }
  if (!cga_graphics_mode() && !planar_mode()) return 0;
  const VideoMode& shown = *mode_row_;
  const auto line_bytes = static_cast<std::size_t>(shown.line_bytes());
  if (cga_graphics_mode()) {
    // Even rows are in the first bank and odd rows in the second. In mode 4, (5, 3) is at 2000h +
    // 80 + 1 = 2051h, and the shift of 4 below takes its bits 5-4.
    const std::size_t row = (y & 1) * cga_bank_bytes + static_cast<std::size_t>(y >> 1) * line_bytes;
    if (shown.colours == 2) return bit_of(cga_memory[row + x / 8]);
    return static_cast<std::uint8_t>((cga_memory[row + x / 4] >> (6 - 2 * (x % 4))) & 3);
  }
  const std::size_t row = static_cast<std::size_t>(y) * line_bytes;
  if (shown.kind == ModeKind::chained_256) return planes.chained_byte(static_cast<std::uint16_t>(row + x));
  const auto offset = static_cast<std::uint16_t>(row + x / 8);
  std::uint8_t value = 0;
  // Plane n supplies bit n of the value, so a pixel set in planes 0 and 2 is 5.
  for (int plane = 0; plane < plane_count; ++plane)
    value = static_cast<std::uint8_t>(value | (bit_of(planes.plane_byte(plane, offset)) << plane));
  return value;
}

Rgb Video::pixel_colour(int x, int y) const {
  const std::uint8_t value = pixel_value(x, y);
  if ((has_hercules() && hercules.graphics_shown()) || (cga_graphics_mode() && mode_row_->colours == 2))
    return value ? vga_colours[15] : vga_colours[0];
  if (cga_graphics_mode()) {
    // Mode 4's default palette 1 in high intensity: cyan, magenta, white.
    constexpr std::array<std::uint8_t, 4> colours = {0, 11, 13, 15};
    return vga_colours[colours[value]];
  }
  // The 256-colour mode goes straight to the DAC; masking with 0Fh, as below, would lose the upper
  // four bits.
  if (kind_of_mode() == ModeKind::chained_256) return to_rgb(dac.shown(value));
  // With the default palette, value 6 becomes 14h, which an EGA shows as red 170, green 85, blue
  // 0; a VGA looks up DAC register 14h instead.
  const std::uint8_t register_value = palette.values[value & 0x0F];
  if (!has_dac()) return ega_colour(register_value);
  return to_rgb(dac.shown(register_value));
}

}  // namespace pc::video
