#include "host/tty/graphics_encoder.h"

#include <chafa.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/tty/control_sequences.h"
#include "host/tty/kitty_graphics.h"
#include "host/tty/sixel.h"

namespace host {

namespace {

struct ConfigDeleter {
  void operator()(ChafaCanvasConfig* config) const { chafa_canvas_config_unref(config); }
};
struct CanvasDeleter {
  void operator()(ChafaCanvas* canvas) const { chafa_canvas_unref(canvas); }
};
struct SymbolMapDeleter {
  void operator()(ChafaSymbolMap* map) const { chafa_symbol_map_unref(map); }
};
struct TermInfoDeleter {
  void operator()(ChafaTermInfo* info) const { chafa_term_info_unref(info); }
};
struct StringDeleter {
  void operator()(GString* text) const { g_string_free(text, TRUE); }
};

ChafaCanvasMode canvas_mode(ColourDepth depth) {
  switch (depth) {
    case ColourDepth::direct:
      return CHAFA_CANVAS_MODE_TRUECOLOR;
    case ColourDepth::indexed_256:
      // The first 16 of 256 are the terminal's own choice: only the 240 fixed ones are known.
      return CHAFA_CANVAS_MODE_INDEXED_240;
    case ColourDepth::indexed_16:
      break;
  }
  return CHAFA_CANVAS_MODE_INDEXED_16;
}

// The sequences that every protocol needs; chafa's fallback terminal knows them all. chafa would start
// threads of its own for every canvas; a cell or a picture is drawn fast enough by the caller's.
ChafaTermInfo* term_info() {
  static const std::unique_ptr<ChafaTermInfo, TermInfoDeleter> info = [] {
    chafa_set_n_threads(1);
    return std::unique_ptr<ChafaTermInfo, TermInfoDeleter>(
        chafa_term_db_get_fallback_info(chafa_term_db_get_default()));
  }();
  return info.get();
}

std::size_t pixel_bytes(const RgbPixels& pixels) {
  return static_cast<std::size_t>(pixels.width) * static_cast<std::size_t>(pixels.height) *
         (pixels.alpha ? 4 : 3);
}

// chafa's picture of `pixels` in `columns` x `rows` cells: iTerm's file, or symbols with a line feed
// between rows.
std::string chafa_printed(GraphicsProtocol protocol, ColourDepth depth, const RgbPixels& pixels, int columns,
                          int rows, CellSize cell) {
  ChafaTermInfo* const info = term_info();
  const std::unique_ptr<ChafaCanvasConfig, ConfigDeleter> config(chafa_canvas_config_new());
  chafa_canvas_config_set_geometry(config.get(), columns, rows);
  if (protocol == GraphicsProtocol::iterm) {
    chafa_canvas_config_set_pixel_mode(config.get(), CHAFA_PIXEL_MODE_ITERM2);
    // iTerm scales the image to the cells it is told (preserveAspectRatio=0): the file need hold no
    // more pixels than the adapter's, which keeps its uncompressed TIFF small.
    chafa_canvas_config_set_cell_geometry(
        config.get(), std::max(std::min(cell.width_px, (pixels.width + columns - 1) / columns), 1),
        std::max(std::min(cell.height_px, (pixels.height + rows - 1) / rows), 1));
  } else {
    chafa_canvas_config_set_canvas_mode(config.get(), canvas_mode(depth));
    // Block elements: every terminal font has them, and they need no colour but the cell's two.
    const std::unique_ptr<ChafaSymbolMap, SymbolMapDeleter> symbols(chafa_symbol_map_new());
    chafa_symbol_map_add_by_tags(
        symbols.get(), static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_SPACE));
    chafa_canvas_config_set_symbol_map(config.get(), symbols.get());
  }
  const std::unique_ptr<ChafaCanvas, CanvasDeleter> canvas(chafa_canvas_new(config.get()));
  chafa_canvas_draw_all_pixels(canvas.get(), pixels.alpha ? CHAFA_PIXEL_RGBA8_UNASSOCIATED : CHAFA_PIXEL_RGB8,
                               pixels.bytes.data(), pixels.width, pixels.height,
                               pixels.width * (pixels.alpha ? 4 : 3));
  const std::unique_ptr<GString, StringDeleter> printed(chafa_canvas_print(canvas.get(), info));
  return {printed->str, printed->len};
}

// kitty's graphics protocol: the terminal scales the adapter's own pixels to the cells (c, r), so they
// go unscaled as zlib-compressed RGB (f=24, o=z), which for a picture of 16 colours is a small part of
// scaled RGBA. C=1: the cursor stays, so that an image on the last row cannot scroll the screen; q=2: no
// answer comes back as input.
void encode_kitty(const RgbPixels& pixels, const CellBox& box, std::string& out) {
  const std::size_t size = pixel_bytes(pixels);
  uLongf packed_size = compressBound(static_cast<uLong>(size));
  std::vector<std::uint8_t> packed(packed_size);
  if (compress2(packed.data(), &packed_size, pixels.bytes.data(), static_cast<uLong>(size), Z_BEST_SPEED) !=
      Z_OK)
    return;
  packed.resize(packed_size);
  write_kitty_command({.action = 'T',
                       .format = pixels.alpha ? 32 : 24,
                       .compression = 'z',
                       .width_px = pixels.width,
                       .height_px = pixels.height,
                       .columns = box.columns,
                       .rows = box.rows,
                       .cursor_stays = true,
                       .quiet = 2},
                      packed, out);
}

std::uint32_t packed_rgb(const std::uint8_t* pixel) {
  return std::uint32_t{pixel[0]} << 16 | std::uint32_t{pixel[1]} << 8 | pixel[2];
}

// The box's pixels, each the picture's pixel that it falls on, as indices of at most 256 colours: the
// picture's own where it has no more (every adapter's), else the nearest of 8 x 8 x 4 levels.
void encode_sixel(const RgbPixels& pixels, const CellBox& box, CellSize cell, std::string& out) {
  const int width = box.columns * cell.width_px;
  const int height = box.rows * cell.height_px;
  if (width <= 0 || height <= 0) return;
  const int channels = pixels.alpha ? 4 : 3;
  std::unordered_map<std::uint32_t, std::uint16_t> index_of;
  std::vector<pc::Rgb> palette;
  bool reduced = false;
  for (std::size_t at = 0; at < pixel_bytes(pixels) && !reduced; at += static_cast<std::size_t>(channels)) {
    const std::uint32_t rgb = packed_rgb(&pixels.bytes[at]);
    if (index_of.contains(rgb)) continue;
    if (palette.size() == 256) {
      reduced = true;
      break;
    }
    index_of.emplace(rgb, static_cast<std::uint16_t>(palette.size()));
    palette.push_back({pixels.bytes[at], pixels.bytes[at + 1], pixels.bytes[at + 2]});
  }
  if (reduced) {
    palette.clear();
    for (int n = 0; n < 256; ++n)
      palette.push_back({static_cast<std::uint8_t>((n >> 5) * 255 / 7),
                         static_cast<std::uint8_t>((n >> 2 & 7) * 255 / 7),
                         static_cast<std::uint8_t>((n & 3) * 255 / 3)});
  }
  const auto index = [&](const std::uint8_t* pixel) -> std::uint16_t {
    if (pixels.alpha && pixel[3] < 128) return static_cast<std::uint16_t>(palette.size());  // unset
    if (!reduced) return index_of.at(packed_rgb(pixel));
    return static_cast<std::uint16_t>((pixel[0] >> 5) << 5 | (pixel[1] >> 5) << 2 | pixel[2] >> 6);
  };
  std::vector<std::uint16_t> indices(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  std::vector<int> source_x(static_cast<std::size_t>(width));
  for (int x = 0; x < width; ++x) source_x[static_cast<std::size_t>(x)] = x * pixels.width / width;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* line =
        &pixels.bytes[static_cast<std::size_t>(y * pixels.height / height) *
                      static_cast<std::size_t>(pixels.width) * static_cast<std::size_t>(channels)];
    for (int x = 0; x < width; ++x)
      indices[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
          index(line + static_cast<std::size_t>(source_x[static_cast<std::size_t>(x)] * channels));
  }
  write_sixel({palette, indices, width, height}, out);
}

std::string cursor_to(int column, int row) {
  return std::string(control::csi) + std::to_string(row + 1) + ';' + std::to_string(column + 1) + 'H';
}

}  // namespace

void encode_pixels(GraphicsProtocol protocol, ColourDepth depth, const RgbPixels& pixels, const CellBox& box,
                   CellSize cell, std::string& out) {
  if (pixels.width <= 0 || pixels.height <= 0 || box.columns <= 0 || box.rows <= 0) return;
  if (pixels.bytes.size() < pixel_bytes(pixels)) return;
  switch (protocol) {
    case GraphicsProtocol::kitty:
      out += cursor_to(box.column, box.row);
      encode_kitty(pixels, box, out);
      return;
    case GraphicsProtocol::sixel:
      out += cursor_to(box.column, box.row);
      encode_sixel(pixels, box, cell, out);
      return;
    case GraphicsProtocol::iterm:
      out += cursor_to(box.column, box.row);
      out += chafa_printed(protocol, depth, pixels, box.columns, box.rows, cell);
      return;
    case GraphicsProtocol::symbols:
      break;
  }
  // The rows come apart by line feeds, which raw mode does not return to the first column.
  const std::string printed = chafa_printed(protocol, depth, pixels, box.columns, box.rows, cell);
  const std::string_view text = printed;
  std::size_t start = 0;
  for (int row = 0; row < box.rows && start <= text.size(); ++row) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    out += cursor_to(box.column, box.row + row);
    out += text.substr(start, end - start);
    start = end + 1;
  }
}

void encode_cell_through_chafa(GraphicsProtocol protocol, ColourDepth depth, const RgbPixels& pixels,
                               CellSize cell, std::string& out) {
  if (pixels.width <= 0 || pixels.height <= 0 || pixels.bytes.size() < pixel_bytes(pixels)) return;
  const std::string printed = chafa_printed(protocol, depth, pixels, 1, 1, cell);
  out += std::string_view(printed).substr(0, printed.find('\n'));
}

}  // namespace host
