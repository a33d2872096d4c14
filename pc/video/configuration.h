// Which display hardware the virtual PC has: the video BIOS (none beyond the motherboard's, an EGA-class
// one, or a VGA-class one that answers function 1Bh), the modes it sets, the text mode it starts in and
// whether a Hercules card sits on the monochrome ports.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "pc/video_modes.h"

namespace pc::video {

enum class Configuration : std::uint8_t {
  vga,                   // a VGA in colour text mode 3
  vga_mono,              // a VGA driving a monochrome monitor, in mode 7
  vga_no_mode_11h,       // a VGA-class BIOS whose modes end at 10h
  vga_no_modes_10h_11h,  // a VGA-class BIOS with mode 0Fh but neither 10h nor 11h
  ega,                   // an EGA in colour text mode 3
  ega_mono_hercules,     // an EGA-class BIOS in mode 7, with a Hercules card on the monochrome ports
  ega_mono,              // an EGA-class BIOS in mode 7, without one
  cga,                   // a CGA and the motherboard's BIOS: no video ROM
  hercules,              // a Hercules card and the motherboard's BIOS: no video ROM
};

enum class BiosClass : std::uint8_t { motherboard, ega, vga };

// The BIOS modes 00h-13h, one bit a mode (bit n is mode n).
using ModeSet = std::uint32_t;
constexpr ModeSet modes(std::initializer_list<int> numbers) {
  ModeSet set = 0;
  for (const int n : numbers) set |= ModeSet{1} << n;
  return set;
}

// The modes of the table that the given adapters brought.
constexpr ModeSet modes_introduced_by(std::initializer_list<ModeAdapter> adapters) {
  ModeSet set = 0;
  for (const VideoMode& mode : video_modes)
    for (const ModeAdapter adapter : adapters)
      if (mode.introduced_by == adapter) set |= ModeSet{1} << mode.number;
  return set;
}

inline constexpr ModeSet cga_modes = modes_introduced_by({ModeAdapter::cga});
inline constexpr ModeSet ega_modes =
    modes_introduced_by({ModeAdapter::mda, ModeAdapter::cga, ModeAdapter::ega});
inline constexpr ModeSet vga_modes =
    modes_introduced_by({ModeAdapter::mda, ModeAdapter::cga, ModeAdapter::ega, ModeAdapter::vga});

struct ConfigurationRow {
  Configuration configuration;
  std::string_view name;  // as PRANKS_ADAPTER takes it
  BiosClass bios;
  ModeSet modes;
  std::uint8_t start_mode;
  bool cga_card;
  bool hercules_card;
};

inline constexpr std::array<ConfigurationRow, 9> configurations = {{
    {Configuration::vga, "vga", BiosClass::vga, vga_modes, colour_text_mode, false, false},
    {Configuration::vga_mono, "vga-mono", BiosClass::vga, vga_modes, monochrome_text_mode, false, false},
    {Configuration::vga_no_mode_11h, "vga-no-11h", BiosClass::vga, ega_modes, colour_text_mode, false, false},
    {Configuration::vga_no_modes_10h_11h, "vga-no-10h-11h", BiosClass::vga, ega_modes & ~modes({0x10}),
     colour_text_mode, false, false},
    {Configuration::ega, "ega", BiosClass::ega, ega_modes, colour_text_mode, false, false},
    {Configuration::ega_mono_hercules, "ega-mono-hercules", BiosClass::ega, ega_modes, monochrome_text_mode,
     false, true},
    {Configuration::ega_mono, "ega-mono", BiosClass::ega, ega_modes, monochrome_text_mode, false, false},
    {Configuration::cga, "cga", BiosClass::motherboard, cga_modes, colour_text_mode, true, false},
    {Configuration::hercules, "hercules", BiosClass::motherboard, modes({monochrome_text_mode}),
     monochrome_text_mode, false, true},
}};

constexpr const ConfigurationRow& row(Configuration configuration) {
  for (const ConfigurationRow& r : configurations)
    if (r.configuration == configuration) return r;
  return configurations[0];
}

static_assert([] {
  for (std::size_t i = 0; i < configurations.size(); ++i)
    if (static_cast<std::size_t>(configurations[i].configuration) != i) return false;
  return true;
}());

}  // namespace pc::video
