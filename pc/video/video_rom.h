// The video BIOS extension ROM at C000h: the AA55h signature that the motherboard's BIOS looks for,
// and the static functionality table that a VGA-class BIOS points to from function 1Bh.
//
// Static functionality table:
//   bytes 0-2  modes supported, bit n of the 24 is mode n (byte 0 bit 7 is mode 07h, byte 1 bit 7
//              mode 0Fh, byte 2 bit 1 mode 11h)
//   byte 7     scan lines in text modes: bit 0 200, bit 1 350, bit 2 400
//   byte 8     character blocks; byte 9 of them active at once
//   byte 0Ah   bit 0 all modes on all monitors, 1 grey summing, 2 font loading, 3 default palette
//              loading, 4 cursor emulation, 5 64-colour palette, 6 colour registers, 7 DAC
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "pc/video/configuration.h"

namespace pc::video {

inline constexpr std::uint32_t video_rom_address = 0xC0000;
inline constexpr std::uint16_t video_rom_segment = 0xC000;
inline constexpr std::uint16_t rom_signature = 0xAA55;
inline constexpr std::uint16_t static_functionality_offset = 0x0040;
inline constexpr std::size_t static_functionality_bytes = 16;
// 32 KiB in 512-byte blocks, as ROM byte 2 says.
inline constexpr std::size_t video_rom_bytes = 0x8000;

class VideoRom {
 public:
  // No ROM on a motherboard BIOS; the signature and the table of `modes` for an EGA or VGA.
  void install(BiosClass bios, ModeSet modes);
  bool present() const { return present_; }
  std::optional<std::uint8_t> read(std::uint32_t offset) const;

 private:
  bool present_ = false;
  std::array<std::uint8_t, static_functionality_offset + static_functionality_bytes> head_{};
};

}  // namespace pc::video
