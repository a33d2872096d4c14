#include "host/terminal/graphics_encoder.h"

#include <chafa.h>
#include <zlib.h>

#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

#include "host/terminal/control_sequences.h"

namespace host {

namespace {

// chafa's sixel encoder needs at least one band of six rows.
constexpr int least_sixel_height_px = 6;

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

ChafaPixelMode pixel_mode(GraphicsProtocol protocol) {
  switch (protocol) {
    case GraphicsProtocol::sixel:
      return CHAFA_PIXEL_MODE_SIXELS;
    case GraphicsProtocol::iterm:
      return CHAFA_PIXEL_MODE_ITERM2;
    case GraphicsProtocol::kitty:
    case GraphicsProtocol::symbols:
      break;
  }
  return CHAFA_PIXEL_MODE_SYMBOLS;
}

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

// The sequences that every protocol needs; chafa's fallback terminal knows them all.
ChafaTermInfo* term_info() {
  static const std::unique_ptr<ChafaTermInfo, TermInfoDeleter> info(
      chafa_term_db_get_fallback_info(chafa_term_db_get_default()));
  return info.get();
}

// kitty's limit for one chunk of payload, a multiple of 4 so that each chunk is whole base64.
constexpr std::size_t kitty_chunk_bytes = 4096;

std::string base64(std::span<const std::uint8_t> bytes) {
  constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t at = 0;
  for (; at + 3 <= bytes.size(); at += 3) {
    const std::uint32_t group =
        std::uint32_t{bytes[at]} << 16 | std::uint32_t{bytes[at + 1]} << 8 | bytes[at + 2];
    for (int shift = 18; shift >= 0; shift -= 6) out += alphabet[(group >> shift) & 0x3F];
  }
  const std::size_t left = bytes.size() - at;
  if (left > 0) {
    const std::uint32_t group =
        std::uint32_t{bytes[at]} << 16 | (left == 2 ? std::uint32_t{bytes[at + 1]} << 8 : 0);
    out += alphabet[(group >> 18) & 0x3F];
    out += alphabet[(group >> 12) & 0x3F];
    out += left == 2 ? alphabet[(group >> 6) & 0x3F] : '=';
    out += '=';
  }
  return out;
}

// kitty's graphics protocol, written here rather than by chafa: the terminal scales the adapter's own
// pixels to the cells (c, r), so they go unscaled as zlib-compressed RGB (f=24, o=z), which for a
// picture of 16 colours is a small part of chafa's scaled RGBA; and chafa 1.12 pads the base64 of each
// chunk wrongly, leaving every 128th pixel part transparent. C=1: the cursor stays, so that an image on
// the last row cannot scroll the screen; q=2: no answer comes back as input.
void encode_kitty(const RgbPixels& pixels, const CellBox& box, int image_id, std::string& out) {
  const std::size_t size =
      static_cast<std::size_t>(pixels.width) * static_cast<std::size_t>(pixels.height) * 3;
  uLongf packed_size = compressBound(static_cast<uLong>(size));
  std::vector<std::uint8_t> packed(packed_size);
  if (compress2(packed.data(), &packed_size, pixels.bytes.data(), static_cast<uLong>(size), Z_BEST_SPEED) !=
      Z_OK)
    return;
  packed.resize(packed_size);
  const std::string payload = base64(packed);
  for (std::size_t at = 0; at < payload.size(); at += kitty_chunk_bytes) {
    const bool last = at + kitty_chunk_bytes >= payload.size();
    out += "\x1b_G";
    if (at == 0) {
      out += "a=T,";
      if (image_id > 0) out += "i=" + std::to_string(image_id) + ',';
      out += "f=24,s=" + std::to_string(pixels.width) + ",v=" + std::to_string(pixels.height) +
             ",c=" + std::to_string(box.columns) + ",r=" + std::to_string(box.rows) + ",o=z,C=1,q=2,";
    }
    out += last ? "m=0;" : "m=1;";
    out += std::string_view(payload).substr(at, kitty_chunk_bytes);
    out += control::st;
  }
}

std::string cursor_to(int column, int row) {
  return std::string(control::csi) + std::to_string(row + 1) + ';' + std::to_string(column + 1) + 'H';
}

}  // namespace

void encode_pixels(GraphicsProtocol protocol, ColourDepth depth, const RgbPixels& pixels, const CellBox& box,
                   CellSize cell, std::string& out, int kitty_image_id) {
  if (pixels.width <= 0 || pixels.height <= 0 || box.columns <= 0 || box.rows <= 0) return;
  if (pixels.bytes.size() <
      static_cast<std::size_t>(pixels.width) * static_cast<std::size_t>(pixels.height) * 3)
    return;
  if (protocol == GraphicsProtocol::kitty) {
    out += cursor_to(box.column, box.row);
    encode_kitty(pixels, box, kitty_image_id, out);
    return;
  }
  const std::unique_ptr<ChafaCanvasConfig, ConfigDeleter> config(chafa_canvas_config_new());
  chafa_canvas_config_set_geometry(config.get(), box.columns, box.rows);
  if (protocol == GraphicsProtocol::symbols) {
    chafa_canvas_config_set_canvas_mode(config.get(), canvas_mode(depth));
    // Block elements: every terminal font has them, and they need no colour but the cell's two.
    const std::unique_ptr<ChafaSymbolMap, SymbolMapDeleter> symbols(chafa_symbol_map_new());
    chafa_symbol_map_add_by_tags(
        symbols.get(), static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_SPACE));
    chafa_canvas_config_set_symbol_map(config.get(), symbols.get());
  } else {
    chafa_canvas_config_set_pixel_mode(config.get(), pixel_mode(protocol));
    const int least_height =
        protocol == GraphicsProtocol::sixel ? (least_sixel_height_px + box.rows - 1) / box.rows : 1;
    CellSize drawn = cell;
    if (protocol == GraphicsProtocol::iterm) {
      // iTerm scales the image to the cells it is told (preserveAspectRatio=0): the file need hold no
      // more pixels than the adapter's, which keeps its uncompressed TIFF small.
      drawn.width_px = std::min(cell.width_px, (pixels.width + box.columns - 1) / box.columns);
      drawn.height_px = std::min(cell.height_px, (pixels.height + box.rows - 1) / box.rows);
    }
    chafa_canvas_config_set_cell_geometry(config.get(), std::max(drawn.width_px, 1),
                                          std::max(drawn.height_px, least_height));
  }
  const std::unique_ptr<ChafaCanvas, CanvasDeleter> canvas(chafa_canvas_new(config.get()));
  chafa_canvas_draw_all_pixels(canvas.get(), CHAFA_PIXEL_RGB8, pixels.bytes.data(), pixels.width,
                               pixels.height, pixels.width * 3);
  const std::unique_ptr<GString, StringDeleter> printed(chafa_canvas_print(canvas.get(), term_info()));
  const std::string_view text(printed->str, printed->len);
  if (protocol != GraphicsProtocol::symbols) {
    out += cursor_to(box.column, box.row);
    out += text;
    return;
  }
  // The rows come apart by line feeds, which raw mode does not return to the first column.
  std::size_t start = 0;
  for (int row = 0; row < box.rows && start <= text.size(); ++row) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    out += cursor_to(box.column, box.row + row);
    out += text.substr(start, end - start);
    start = end + 1;
  }
}

}  // namespace host
