#include "pc/video/video_rom.h"

namespace pc::video {

void VideoRom::install(BiosClass bios, ModeSet modes) {
  head_.fill(0);
  present_ = bios != BiosClass::motherboard;
  if (!present_) return;
  head_[0] = rom_signature & 0xFF;
  head_[1] = rom_signature >> 8;
  head_[2] = static_cast<std::uint8_t>(video_rom_bytes / 512);
  // Only a VGA-class BIOS has a table to point to; the EGA's ROM holds its code there.
  if (bios != BiosClass::vga) return;
  std::uint8_t* table = head_.data() + static_functionality_offset;
  table[0] = static_cast<std::uint8_t>(modes);
  table[1] = static_cast<std::uint8_t>(modes >> 8);
  table[2] = static_cast<std::uint8_t>(modes >> 16);
  table[7] = 0b0111;
  table[8] = 8;
  table[9] = 2;
  table[0x0A] = 0xFF;
}

std::optional<std::uint8_t> VideoRom::read(std::uint32_t offset) const {
  if (!present_ || offset >= video_rom_bytes) return std::nullopt;
  // The rest of the ROM is code that nothing here reads as data.
  return offset < head_.size() ? head_[offset] : std::uint8_t{0};
}

}  // namespace pc::video
