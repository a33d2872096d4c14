// The display of the picture: the mode and palette for the chosen adapter, the picture unpacked row by
// row into display memory through the row address table, and text mode back at the end.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "pc/machine.h"
#include "picshow/format/display_setup.h"
#include "picshow/format/picture_file.h"

namespace picshow {

struct Display {
  AdapterCode adapter = AdapterCode::none;
  std::array<std::uint16_t, most_display_rows> row_address{};
  std::uint16_t display_rows = 0;
  std::uint16_t display_line_bytes = 0;
  std::uint16_t display_segment = 0;
};

// Checks the picture's planes against the adapter; when they suit it, fills `display`, switches the
// mode and loads the palette, and returns true. False leaves the display as it was.
bool set_up_mode(pc::Machine& machine, AdapterCode adapter, const PictureFile& picture, Display& display);

void program_hercules(pc::Machine& machine, const HerculesSetting& setting);
// The first 16 palette entries as EGA palette register values (rgbRGB, two bits a component).
void set_ega_palette(pc::Machine& machine, std::span<const std::uint8_t, palette_bytes> palette);
// The first 16 entries into DAC registers 0-15, and palette register i to i.
void set_vga_palette(pc::Machine& machine, std::span<const std::uint8_t, palette_bytes> palette);
// All 256 entries into the DAC through its ports.
void set_dac_256(pc::Machine& machine, std::span<const std::uint8_t, palette_bytes> palette);
// The sequencer's map mask: which planes the next writes reach.
void select_planes(pc::Machine& machine, std::uint8_t mask);

// The EGA palette register value of one colour: per component, up to 51 neither bit, up to 119 the
// secondary, up to 187 the primary, above it both.
std::uint8_t ega_palette_value(std::uint8_t red, std::uint8_t green, std::uint8_t blue);

// Unpacks the picture into display memory from the top-left corner, cut to the screen; stops where the
// data ends.
void draw_picture(pc::Machine& machine, const Display& display, const PictureFile& picture);

// Back to the text mode: mode 7 after the Hercules card, mode 3 after any other.
void restore_text_mode(pc::Machine& machine, AdapterCode adapter);

}  // namespace picshow
