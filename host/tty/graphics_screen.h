// The adapter's graphics picture on the terminal, in place of the text frame while a graphics mode is
// set: drawn whole when its pixels or the terminal's size change, and taken away (a kitty image
// deleted, the screen erased for the text frame) when text mode comes back.
#pragma once

#include <string>

#include "host/common/adapter_picture.h"
#include "host/tty/colours.h"
#include "host/tty/graphics_layout.h"
#include "host/tty/graphics_protocol.h"

namespace host {

class GraphicsScreen {
 public:
  // A sixel picture keeps within `limit` (picture_limit()); without one, within xterm's default.
  GraphicsScreen(GraphicsProtocol protocol, ColourDepth depth)
      : GraphicsScreen(protocol, depth, picture_limit(protocol, {})) {}
  GraphicsScreen(GraphicsProtocol protocol, ColourDepth depth, PixelLimit limit)
      : protocol_(protocol), depth_(depth), limit_(limit) {}

  // Whether write_frame would draw: the picture or the terminal changed since the last frame.
  bool differs(const AdapterPicture& picture, int columns, int rows, CellSize cell) const;
  // Appends the bytes that draw the picture over the terminal's screen, within synchronized output.
  void write_frame(const AdapterPicture& picture, int columns, int rows, CellSize cell, std::string& out);
  // Whether a picture is on the terminal's screen.
  bool shown() const { return shown_; }
  // Appends what takes the picture away; the screen is then for the text frame writer to draw anew.
  void write_end(std::string& out);
  // The terminal's screen is no longer the last frame (a suspend, a resize).
  void invalidate() { last_ = {}; }

 private:
  GraphicsProtocol protocol_;
  ColourDepth depth_;
  PixelLimit limit_;
  bool shown_ = false;
  AdapterPicture last_;
  int columns_ = 0;
  int rows_ = 0;
  CellSize cell_{};
};

}  // namespace host
