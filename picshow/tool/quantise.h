// An image turned into a picture of few colours, with libimagequant.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "picshow/format/picture_writer.h"
#include "picshow/tool/png_file.h"

namespace picshow::tool {

// The kinds of picture `sdpic make` writes.
enum class ColourChoice {
  two,       // one plane: lit on black, as every adapter shows it
  sixteen,   // four planes, the 16 colours that suit the image best
  standard,  // four planes, the 16 standard colours
  all_256,   // a byte a pixel, the 256 colours that suit the image best
};

// The planes of the pictures a choice makes.
std::uint16_t planes_for(ColourChoice choice);

// Transparent pixels are shown as black, the screen behind them. Dithered throughout.
std::optional<Picture> quantise(const RgbaImage& image, ColourChoice choice, std::string& error);

}  // namespace picshow::tool
