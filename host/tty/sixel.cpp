#include "host/tty/sixel.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace host {

namespace {

// DCS 0 ; 1 ; 0 q: the pixels' aspect from the raster attributes that follow, P2 = 1 (see the header),
// no grid size.
// Raster attributes " Pan ; Pad ; Ph ; Pv: square pixels, the image's width and height.
constexpr std::string_view sixel_lead = "\x1bP0;1;0q\"1;1;";
constexpr std::string_view string_terminator = "\x1b\\";
constexpr int band_rows = 6;
constexpr int max_colours = 256;
// A run of this many equal sixels or more is shorter as DECGRI, ! count sixel.
constexpr int least_repeat = 4;

int percent(std::uint8_t level) {
  return (level * 100 + 127) / 255;
}

void append_number(std::string& out, int n) {
  out += std::to_string(n);
}

// One colour's sixels of a band, with trailing empty ones dropped.
void append_row(std::span<const std::uint8_t> bits, std::string& out) {
  std::size_t end = bits.size();
  while (end > 0 && bits[end - 1] == 0) --end;
  for (std::size_t x = 0; x < end;) {
    std::size_t run = 1;
    while (x + run < end && bits[x + run] == bits[x]) ++run;
    const char sixel = static_cast<char>('?' + bits[x]);
    if (run >= least_repeat) {
      out += '!';
      append_number(out, static_cast<int>(run));
      out += sixel;
    } else {
      out.append(run, sixel);
    }
    x += run;
  }
}

}  // namespace

void write_sixel(const IndexedPixels& pixels, std::string& out) {
  const int colours = std::min(static_cast<int>(pixels.palette.size()), max_colours);
  if (pixels.width <= 0 || pixels.height <= 0 ||
      pixels.indices.size() <
          static_cast<std::size_t>(pixels.width) * static_cast<std::size_t>(pixels.height))
    return;
  const auto width = static_cast<std::size_t>(pixels.width);
  out += sixel_lead;
  append_number(out, pixels.width);
  out += ';';
  append_number(out, pixels.height);
  // Colour registers in percent (#Pc ; 2 ; R ; G ; B).
  for (int c = 0; c < colours; ++c) {
    const pc::Rgb& rgb = pixels.palette[static_cast<std::size_t>(c)];
    out += '#';
    append_number(out, c);
    out += ";2;";
    append_number(out, percent(rgb.red));
    out += ';';
    append_number(out, percent(rgb.green));
    out += ';';
    append_number(out, percent(rgb.blue));
  }
  std::vector<std::uint8_t> bits(static_cast<std::size_t>(colours) * width);
  std::vector<bool> used(static_cast<std::size_t>(colours));
  for (int top = 0; top < pixels.height; top += band_rows) {
    std::fill(bits.begin(), bits.end(), std::uint8_t{0});
    std::fill(used.begin(), used.end(), false);
    const int rows = std::min(band_rows, pixels.height - top);
    for (int row = 0; row < rows; ++row) {
      const std::size_t line = static_cast<std::size_t>(top + row) * width;
      for (std::size_t x = 0; x < width; ++x) {
        const std::uint16_t index = pixels.indices[line + x];
        if (index >= colours) continue;
        bits[index * width + x] |= static_cast<std::uint8_t>(1 << row);
        used[index] = true;
      }
    }
    if (top > 0) out += '-';  // DECGNL: the next band
    bool first = true;
    for (int c = 0; c < colours; ++c) {
      if (!used[static_cast<std::size_t>(c)]) continue;
      if (!first) out += '$';  // DECGCR: back to the band's first column for the next colour
      first = false;
      out += '#';
      append_number(out, c);
      append_row(std::span(bits).subspan(static_cast<std::size_t>(c) * width, width), out);
    }
  }
  out += string_terminator;
}

}  // namespace host
