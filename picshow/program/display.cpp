/*
 * Shows a picture on the virtual PC and returns the screen to text afterwards. set_up_mode chooses
 * the setup for the adapter and plane count, switches the mode, records the screen's geometry in
 * Display and loads the colours. draw_picture takes its destination addresses from that Display,
 * so it needs a set_up_mode that returned true. It walks the load image row by row and leaves the
 * moving and unpacking of single lines to transfer_line.
 */
#include "picshow/program/display.h"

#include <algorithm>

#include "pc/video/sequencer.h"
#include "pc/video/video_bios.h"
#include "picshow/format/line_codec.h"

namespace picshow {

namespace {

constexpr std::uint8_t all_planes = static_cast<std::uint8_t>(pc::video::MapMask::all_planes);
// Sizes the line buffer in transfer_line: copy_length is capped at the line size of the setup in
// use, so it fits whichever setup that is.
constexpr std::size_t widest_display_line =
    std::max_element(display_setups.begin(), display_setups.end(),
                     [](const DisplaySetup& a, const DisplaySetup& b) { return a.line_bytes < b.line_bytes; })
        ->line_bytes;

// The row address of row r: consecutive rows in the setup's banks in turn.
void fill_row_addresses(Display& display, const DisplaySetup& setup) {
  display.display_rows = setup.rows;
  display.display_line_bytes = setup.line_bytes;
  display.display_segment = setup.segment;
  // With 4 banks and 90-byte lines, row 5 is the second line of bank 1: 5 / 4 x 90 + 5 % 4 x
  // bank_bytes = 90 + bank_bytes. With a single bank this is simply r x line_bytes.
  for (std::size_t r = 0; r < setup.rows; ++r)
    display.row_address[r] =
        static_cast<std::uint16_t>(r / setup.banks * setup.line_bytes + r % setup.banks * bank_bytes);
}

// The VGA's DAC holds six bits a component, so 255 becomes 63 and the low two bits are lost.
std::uint8_t dac_component(std::uint8_t eight_bits) {
  return static_cast<std::uint8_t>(eight_bits >> 2);
}

// The picture's data seen through the segment and offset that walk it, as the viewer keeps them.
struct DataPointer {
  std::uint32_t segment = 0;  // paragraphs from the load image's start
  std::uint32_t offset = 0;
  std::size_t image_offset() const { return std::size_t{segment} * paragraph_bytes + offset; }
  // Folds the offset into the segment, so that the next row may be up to 64 KiB long again.
  void renormalise() {
    // The segment must take its share before the offset is reduced. Offset 1234h adds 123h to the
    // segment and leaves 4, so image_offset() stays the same.
    segment += static_cast<std::uint32_t>(offset / paragraph_bytes);
    offset %= paragraph_bytes;
  }
};

// One line of data from `pointer` to `destination`; returns the data bytes it took.
std::size_t transfer_line(pc::Machine& machine, std::span<const std::uint8_t> image, std::size_t position,
                          bool packed, std::size_t line_length, std::size_t copy_length,
                          pc::FarAddress destination) {
  // A position past the end gives empty data; subspan itself must not be asked to start beyond the
  // end.
  const std::span<const std::uint8_t> data = image.subspan(std::min(position, image.size()));
  if (const std::span<std::uint8_t> window = machine.memory_window(destination, copy_length); !window.empty())
    return picshow::transfer_line(data, packed, line_length, window);
  // Writes that reach several planes at once, or the chained planes of mode 13h, go through the bus.
  std::array<std::uint8_t, widest_display_line> line{};
  const LineTransfer transfer =
      transfer_line_counted(data, packed, line_length, std::span<std::uint8_t>(line.data(), copy_length));
  // Keeps the loop inside the buffer when the picture's line is longer than the screen's. Bytes
  // that the data did not supply are not written, so the screen keeps what it had there.
  const std::size_t shown = std::min(transfer.produced, copy_length);
  for (std::size_t i = 0; i < shown; ++i)
    machine.write_memory({destination.segment, static_cast<std::uint16_t>(destination.offset + i)}, line[i]);
  return transfer.taken;
}

}  // namespace

// The thresholds give each component four rising levels: off, secondary, primary, both. Red at the
// primary level with green at the secondary gives 04h + 10h = 14h; all three at the top level give
// 3Fh.
std::uint8_t ega_palette_value(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  // Two bits a component: primary (bit 2, 1, 0) and secondary (bit 5, 4, 3).
  const auto bits = [](std::uint8_t level, int primary_bit) {
    const int secondary_bit = primary_bit + 3;
    if (level < ega_secondary_from) return 0;
    if (level < ega_primary_from) return 1 << secondary_bit;
    if (level < ega_both_from) return 1 << primary_bit;
    return (1 << primary_bit) | (1 << secondary_bit);
  };
  return static_cast<std::uint8_t>(bits(red, 2) | bits(green, 1) | bits(blue, 0));
}

// The mode is first written without hercules_video_on and again with it at the end, so the display
// comes on only when the registers and the memory are ready. The sum sets that bit correctly only
// if mode_control leaves it clear.
void program_hercules(pc::Machine& machine, const HerculesSetting& setting) {
  machine.out(pc::Port::hercules_mode_control, setting.mode_control);
  // The card is programmed with interrupts off; nothing on the virtual PC interrupts between two
  // instructions that let no time pass, so there is nothing to switch off here.
  for (std::size_t i = 0; i < setting.crtc.size(); ++i) {
    // The index port picks the CRTC register that the next data write goes to, so the two must
    // stay paired and in this order.
    machine.out(pc::Port::monochrome_crtc_index, static_cast<std::uint8_t>(i));
    machine.out(pc::Port::monochrome_crtc_data, setting.crtc[i]);
  }
  for (std::size_t word = 0; word < setting.fill_words; ++word) {
    // Low byte at the even offset, high byte after it, as a 16-bit store would leave them: a fill
    // word of 0720h gives 20h, 07h.
    const auto offset = static_cast<std::uint16_t>(word * 2);
    machine.write_memory({hercules_memory_segment, offset}, static_cast<std::uint8_t>(setting.fill_word));
    machine.write_memory({hercules_memory_segment, static_cast<std::uint16_t>(offset + 1)},
                         static_cast<std::uint8_t>(setting.fill_word >> 8));
  }
  machine.out(pc::Port::hercules_mode_control,
              static_cast<std::uint8_t>(setting.mode_control + hercules_video_on));
}

// Uses the first 16 palette entries; the attribute controller has no more colour registers.
void set_ega_palette(pc::Machine& machine, std::span<const std::uint8_t, palette_bytes> palette) {
  for (std::uint8_t i = 0; i < 16; ++i)
    pc::video::set_palette_register(
        machine, i, ega_palette_value(palette[i * 3], palette[i * 3 + 1], palette[i * 3 + 2]));
}

void set_vga_palette(pc::Machine& machine, std::span<const std::uint8_t, palette_bytes> palette) {
  for (std::uint8_t i = 0; i < 16; ++i)
    pc::video::set_dac_register(machine, i,
                                {dac_component(palette[i * 3]), dac_component(palette[i * 3 + 1]),
                                 dac_component(palette[i * 3 + 2])});
  // Makes pixel value i reach DAC register i. The BIOS's 16-colour defaults send some values
  // elsewhere, such as 8 to register 38h, which the loop above does not load.
  for (std::uint8_t i = 0; i < 16; ++i) pc::video::set_palette_register(machine, i, i);
}

void set_dac_256(pc::Machine& machine, std::span<const std::uint8_t, palette_bytes> palette) {
  // A full mask lets all eight bits of a pixel value take part in the DAC lookup.
  machine.out(pc::Port::dac_pixel_mask, 0xFF);
  for (std::size_t i = 0; i < 256; ++i) {
    machine.out(pc::Port::dac_write_index, static_cast<std::uint8_t>(i));
    for (std::size_t component = 0; component < 3; ++component)
      machine.out(pc::Port::dac_data, dac_component(palette[i * 3 + component]));
  }
}

// Bit p of the mask opens plane p to writes: 04h opens plane 2 alone. The index write must come
// first, as the data port goes to whichever register was last selected.
void select_planes(pc::Machine& machine, std::uint8_t mask) {
  machine.out(pc::Port::sequencer_index, static_cast<std::uint8_t>(pc::video::SequencerRegister::map_mask));
  machine.out(pc::Port::sequencer_data, mask);
}

bool set_up_mode(pc::Machine& machine, AdapterCode adapter, const PictureFile& picture, Display& display) {
  const std::uint16_t planes = picture.header.planes;
  const DisplaySetup* setup = display_setup_for(adapter, planes);
  // Fails before the machine or display is touched.
  if (setup == nullptr) return false;
  display.adapter = adapter;
  if (setup->bios_mode) {
    // The mode comes before the palette because a BIOS mode set loads default colours, which would
    // replace the picture's.
    machine.set_video_mode(*setup->bios_mode);
  } else {
    // The configuration switch has to permit graphics before the card accepts a graphics mode.
    machine.out(pc::Port::hercules_configuration, hercules_graphics_configuration);
    program_hercules(machine, hercules_graphics);
  }
  fill_row_addresses(display, *setup);
  // A one-plane picture keeps the colours that the mode set gave.
  if (planes == 1) return true;
  switch (setup->palette) {
    case PaletteLoad::ega_palette:
      set_ega_palette(machine, picture.palette);
      break;
    case PaletteLoad::vga_palette:
      set_vga_palette(machine, picture.palette);
      break;
    case PaletteLoad::dac_256:
      set_dac_256(machine, picture.palette);
      break;
    case PaletteLoad::none:
      break;
  }
  return true;
}

void draw_picture(pc::Machine& machine, const Display& display, const PictureFile& picture) {
  const PictureHeader& header = picture.header;
  const bool packed = is_packed(header);
  const bool planar = pixel_layout(header) == PixelLayout::planar;
  const std::size_t length = line_length(header);
  // A picture wider than the screen is cut at the right, while its lines are still read at their
  // full length so that the next one is found.
  const std::size_t copy_length = std::min<std::size_t>(length, display.display_line_bytes);
  // Data bytes from one unpacked row to the next: 80-byte lines in 4 planes make 320. Packed rows
  // vary, so they advance by the bytes actually taken.
  const std::size_t row_advance = planar ? length * header.planes : header.line_bytes;
  const std::span<const std::uint8_t> image = picture.load_image;

  DataPointer pointer{0, viewer_data_offset};
  std::size_t rows_left = header.height;
  for (std::size_t r = 0; r < display.display_rows && rows_left > 0; ++r, --rows_left) {
    const std::size_t row_start = pointer.image_offset();
    if (row_start >= image.size()) break;  // the data has ended: the rest stays as the mode left it
    const pc::FarAddress destination{display.display_segment, display.row_address[r]};
    std::size_t taken = 0;
    if (planar) {
      // The row's plane lines follow one another in the data but share one screen address; the map
      // mask alone separates them.
      for (std::size_t k = 0; k < header.planes; ++k) {
        select_planes(machine, static_cast<std::uint8_t>(1u << k));
        taken += transfer_line(machine, image, row_start + taken, packed, length, copy_length, destination);
      }
      // Leaves all planes writable again, so that later writes to video memory do not reach just
      // the last plane drawn.
      select_planes(machine, all_planes);
    } else {
      taken = transfer_line(machine, image, row_start, packed, length, copy_length, destination);
    }
    // Folding before the addition means the offset starts below 16 for each row. row_start is
    // already computed, so this does not disturb the row just drawn.
    pointer.renormalise();
    pointer.offset += static_cast<std::uint32_t>(packed ? taken : row_advance);
  }
}

void restore_text_mode(pc::Machine& machine, AdapterCode adapter) {
  // The Hercules graphics mode was set through the card's ports, so it is undone there,
  // configuration switch first, before the BIOS sets its text mode. The other adapters need only
  // the BIOS call.
  if (adapter == AdapterCode::hercules) {
    machine.out(pc::Port::hercules_configuration, hercules_text_configuration);
    program_hercules(machine, hercules_text);
    machine.set_video_mode(monochrome_text_mode);
    return;
  }
  machine.set_video_mode(colour_text_mode);
}

}  // namespace picshow
