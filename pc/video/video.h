// The display hardware of the virtual PC: whichever of the CGA, EGA, VGA and Hercules memories, ports
// and ROM its configuration has, and what a graphics mode shows, pixel by pixel, for the hosts.
// The text screen stays in pc::TextScreen; the machine routes the text windows at B000h and B800h
// there.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "pc/palette.h"
#include "pc/time.h"
#include "pc/video/configuration.h"
#include "pc/video/dac.h"
#include "pc/video/hercules.h"
#include "pc/video/palette_registers.h"
#include "pc/video/planar_memory.h"
#include "pc/video/sequencer.h"
#include "pc/video/video_rom.h"
#include "pc/video_modes.h"

namespace pc::video {

inline constexpr std::uint32_t planar_window = std::uint32_t{planar_segment} * 16;
inline constexpr std::uint32_t monochrome_window = std::uint32_t{monochrome_segment} * 16;
inline constexpr std::uint32_t colour_window = std::uint32_t{colour_segment} * 16;
inline constexpr std::size_t cga_memory_bytes = 0x4000;
inline constexpr std::size_t cga_bank_bytes = 0x2000;
// One frame of the VGA's 400-line modes: 900 dots by 449 lines at 28.322 MHz, about 70 Hz.
inline constexpr Nanos vga_frame_time = Nanos(14'268'000);

// The picture a graphics mode shows, in pixels.
struct GraphicsDisplay {
  int width = 0;
  int height = 0;
  friend bool operator==(const GraphicsDisplay&, const GraphicsDisplay&) = default;
};

class Video {
 public:
  void configure(Configuration configuration);
  const ConfigurationRow& configuration() const { return *row_; }
  bool supports_mode(std::uint8_t mode) const { return mode < 32 && ((row_->modes >> mode) & 1) != 0; }
  bool has_planes() const { return row_->bios != BiosClass::motherboard; }
  bool has_dac() const { return row_->bios == BiosClass::vga; }
  bool has_hercules() const { return row_->hercules_card; }

  // The hardware side of interrupt 10h function 00h: registers as the mode wants them, its memory
  // cleared unless `keep_memory`.
  void set_mode(std::uint8_t mode, bool keep_memory);
  std::uint8_t mode() const { return mode_; }

  // The bus between A0000h and C7FFFh, outside the text windows; nullopt where nothing answers.
  std::optional<std::uint8_t> read(std::uint32_t address) const;
  void write(std::uint32_t address, std::uint8_t value);
  // The memory that `length` bytes written from `address` reach, when it is one run of bytes: a
  // single plane, a CGA bank, the Hercules pages; empty otherwise.
  std::span<std::uint8_t> window(std::uint32_t address, std::size_t length);

  // What the monochrome status port 3BAh reads: the Hercules card's, an EGA's or VGA's own in mode 7,
  // or an open bus.
  std::uint8_t read_monochrome_status(Nanos now) const;

  // The graphics picture being shown; nullopt in a text mode.
  std::optional<GraphicsDisplay> graphics_display() const;
  // The pixel value at (x, y) of the graphics picture: the palette index, or 0/1 for two colours; 0 in a
  // text mode.
  std::uint8_t pixel_value(int x, int y) const;
  Rgb pixel_colour(int x, int y) const;

  Sequencer sequencer;
  Dac dac;
  PaletteRegisters palette;
  PlanarMemory planes;
  std::array<std::uint8_t, cga_memory_bytes> cga_memory{};
  Hercules hercules;
  VideoRom rom;

 private:
  bool planar_mode() const {
    return has_planes() && (kind_of_mode() == ModeKind::planar || kind_of_mode() == ModeKind::chained_256);
  }
  bool cga_graphics_mode() const { return kind_of_mode() == ModeKind::cga_graphics; }
  std::optional<ModeKind> kind_of_mode() const {
    if (!mode_row_) return std::nullopt;
    return mode_row_->kind;
  }

  const ConfigurationRow* row_ = &configurations[0];
  std::uint8_t mode_ = colour_text_mode;
  std::optional<VideoMode> mode_row_ = video_mode(mode_);
};

}  // namespace pc::video
