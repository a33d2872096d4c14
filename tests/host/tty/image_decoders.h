// Independent readers of the images the encoders send, for the tests of every host that draws pixels:
// base64 and kitty's framing and keys, and a small sixel reader written from the VT330/VT340 manual.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace image_test {

inline std::vector<std::uint8_t> base64_decoded(std::string_view text) {
  constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::vector<std::uint8_t> out;
  std::uint32_t bits = 0;
  int count = 0;
  for (const char c : text) {
    if (c == '=') break;
    const std::size_t value = alphabet.find(c);
    if (value == std::string_view::npos) {
      ADD_FAILURE() << "not base64: " << int(c);
      return out;
    }
    bits = (bits << 6) | static_cast<std::uint32_t>(value);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out.push_back(static_cast<std::uint8_t>(bits >> count));
    }
  }
  return out;
}

// Every kitty graphics command in `out`, its keys and its payload, the chunks of one transmission (m=1
// on all but the last) joined into one command with the first chunk's keys.
struct KittyCommandRead {
  std::map<std::string, std::string, std::less<>> keys;
  std::vector<std::uint8_t> payload;
  std::size_t at = 0;  // where in `out` it starts
  std::string key(std::string_view name) const {
    const auto found = keys.find(name);
    return found == keys.end() ? std::string() : found->second;
  }
};

inline std::vector<KittyCommandRead> kitty_commands(std::string_view out) {
  std::vector<KittyCommandRead> commands;
  bool continued = false;
  for (std::size_t at = out.find("\x1b_G"); at != std::string_view::npos; at = out.find("\x1b_G", at + 1)) {
    const std::size_t end = out.find("\x1b\\", at);
    if (end == std::string_view::npos) {
      ADD_FAILURE() << "an APC without ST";
      break;
    }
    const std::string_view body = out.substr(at + 3, end - at - 3);
    const std::size_t semicolon = body.find(';');
    std::map<std::string, std::string, std::less<>> keys;
    std::string_view control = body.substr(0, semicolon);
    while (!control.empty()) {
      const std::size_t comma = control.find(',');
      const std::string_view pair = control.substr(0, comma);
      const std::size_t equals = pair.find('=');
      if (equals == std::string_view::npos) {
        ADD_FAILURE() << "a key without a value: " << pair;
      } else {
        keys[std::string(pair.substr(0, equals))] = std::string(pair.substr(equals + 1));
      }
      control.remove_prefix(comma == std::string_view::npos ? control.size() : comma + 1);
    }
    if (!continued) commands.push_back({{}, {}, at});
    KittyCommandRead& command = commands.back();
    for (const auto& [key, value] : keys)
      if (key != "m") command.keys[key] = value;
    if (semicolon != std::string_view::npos) {
      const std::vector<std::uint8_t> bytes = base64_decoded(body.substr(semicolon + 1));
      command.payload.insert(command.payload.end(), bytes.begin(), bytes.end());
    }
    continued = keys.contains("m") && keys["m"] == "1";
  }
  return commands;
}

// Sixel as the VT330/VT340 manual defines it: "Pan;Pad;Ph;Pv raster attributes, #Pc;2;R;G;B colours in
// percent, #Pc selecting one, '?'-'~' six pixels of a column, '!' a repeat, '$' back to the band's
// start, '-' the next band.
struct SixelImage {
  int width = 0;
  int height = 0;
  int background_select = 0;               // P2: 1 leaves the pixels that are not set as they were
  int set_beyond = 0;                      // pixels set outside the raster's width and height
  std::vector<std::array<int, 3>> pixels;  // RGB, 0-255; -1 where nothing was drawn
};

inline SixelImage sixel_decoded(std::string_view out) {
  SixelImage image;
  const std::size_t start = out.find("\x1bP");
  const std::size_t q = out.find('q', start);
  const std::size_t end = out.find("\x1b\\", q);
  if (start == std::string_view::npos || q == std::string_view::npos || end == std::string_view::npos) {
    ADD_FAILURE() << "no sixel";
    return image;
  }
  const std::string_view prefix = out.substr(start + 2, q - start - 2);
  if (const std::size_t semicolon = prefix.find(';'); semicolon != std::string_view::npos)
    image.background_select = std::atoi(std::string(prefix.substr(semicolon + 1)).c_str());
  std::string_view data = out.substr(q + 1, end - q - 1);
  const auto numbers = [&data]() {
    std::vector<int> values;
    int value = 0;
    bool any = false;
    while (!data.empty() && ((data[0] >= '0' && data[0] <= '9') || data[0] == ';')) {
      if (data[0] == ';') {
        values.push_back(value);
        value = 0;
        any = false;
      } else {
        value = value * 10 + (data[0] - '0');
        any = true;
      }
      data.remove_prefix(1);
    }
    if (any || !values.empty()) values.push_back(value);
    return values;
  };
  std::array<std::array<int, 3>, 256> palette{};
  int colour = 0;
  int x = 0;
  int band = 0;
  const auto put = [&](int column, int bits) {
    for (int bit = 0; bit < 6; ++bit) {
      const int y = band * 6 + bit;
      if (!(bits >> bit & 1)) continue;
      if (column < image.width && y < image.height)
        image.pixels[static_cast<std::size_t>(y * image.width + column)] =
            palette[static_cast<std::size_t>(colour)];
      else
        ++image.set_beyond;
    }
  };
  while (!data.empty()) {
    const char c = data[0];
    data.remove_prefix(1);
    if (c == '"') {
      const std::vector<int> raster = numbers();
      if (raster.size() != 4) {
        ADD_FAILURE() << "raster attributes";
        return image;
      }
      image.width = raster[2];
      image.height = raster[3];
      image.pixels.assign(static_cast<std::size_t>(image.width * image.height), {-1, -1, -1});
    } else if (c == '#') {
      const std::vector<int> values = numbers();
      if (values.empty() || values[0] < 0 || values[0] > 255) {
        ADD_FAILURE() << "colour number";
        return image;
      }
      colour = values[0];
      if (values.size() == 5 && values[1] == 2) {
        const auto level = [](int percent) { return (percent * 255 + 50) / 100; };
        palette[static_cast<std::size_t>(colour)] = {level(values[2]), level(values[3]), level(values[4])};
      }
    } else if (c == '!') {
      const std::vector<int> count = numbers();
      if (count.size() != 1 || data.empty()) {
        ADD_FAILURE() << "repeat";
        return image;
      }
      const int bits = data[0] - '?';
      data.remove_prefix(1);
      for (int i = 0; i < count[0]; ++i) put(x++, bits);
    } else if (c == '$') {
      x = 0;
    } else if (c == '-') {
      x = 0;
      ++band;
    } else if (c >= '?' && c <= '~') {
      put(x++, c - '?');
    } else {
      ADD_FAILURE() << "unknown sixel byte " << int(c);
      return image;
    }
  }
  return image;
}

}  // namespace image_test
