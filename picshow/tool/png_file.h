// PNG files in and out, through libpng's simplified interface (which reports errors without longjmp).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace picshow::tool {

struct RgbaImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;  // red, green, blue, alpha a pixel, row by row
};

// The image in the PNG file at `path`; nullopt with `error` set to what is wrong with it. An image of
// more than `largest_pixels` pixels, or wider or taller than 65535, is refused before it is read.
std::optional<RgbaImage> read_png(const std::filesystem::path& path, std::size_t largest_pixels,
                                  std::string& error);

// An indexed PNG file's bytes: `indices` (width × height) into `colours` (red, green, blue a colour).
// Made in memory, so that the file is written as any other output, and its errors are the system's.
std::optional<std::vector<std::uint8_t>> indexed_png(std::uint32_t width, std::uint32_t height,
                                                     std::span<const std::uint8_t> indices,
                                                     std::span<const std::uint8_t> colours,
                                                     std::string& error);

}  // namespace picshow::tool
