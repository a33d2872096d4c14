#include "host/tty/graphics_screen.h"

#include "host/tty/control_sequences.h"
#include "host/tty/graphics_encoder.h"

namespace host {

bool GraphicsScreen::differs(const AdapterPicture& picture, int columns, int rows, CellSize cell) const {
  return !shown_ || picture != last_ || columns != columns_ || rows != rows_ || cell != cell_;
}

void GraphicsScreen::write_frame(const AdapterPicture& picture, int columns, int rows, CellSize cell,
                                 std::string& out) {
  if (!differs(picture, columns, rows, cell)) return;
  const bool image = protocol_ != GraphicsProtocol::symbols;
  out += control::begin_synchronized;
  out += control::hide_cursor;
  // The last image goes first, or kitty would keep every frame's image.
  if (protocol_ == GraphicsProtocol::kitty && shown_) out += control::kitty_delete_all_images;
  if (!shown_ || columns != columns_ || rows != rows_) {
    // The text frame, or a picture of another size, is cleared away, to black as round a monitor's
    // picture (ED fills with the background colour set).
    out += control::reset_attributes;
    out += control::csi;
    out += colour_parameters(CellColour::direct(pc::vga_colours[0]), true, depth_);
    out += 'm';
    out += control::erase_screen;
  }
  encode_pixels(protocol_, depth_, {picture.rgb, picture.width, picture.height},
                fit_picture(columns, rows, cell, image, limit_), cell, out);
  out += control::reset_attributes;
  out += control::end_synchronized;
  shown_ = true;
  last_ = picture;
  columns_ = columns;
  rows_ = rows;
  cell_ = cell;
}

void GraphicsScreen::write_end(std::string& out) {
  if (!shown_) return;
  if (protocol_ == GraphicsProtocol::kitty) out += control::kitty_delete_all_images;
  // A sixel or iTerm image is part of the screen's cells: the text frame's erase overwrites it.
  out += control::reset_attributes;
  out += control::erase_screen;
  shown_ = false;
  last_ = {};
}

}  // namespace host
