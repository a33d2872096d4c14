// The Hercules graphics card: the monochrome adapter's ports and 6845 CRTC, and 64 KiB of memory at
// B000h in two pages of 32 KiB, each laid out in four banks of 2000h bytes.
//
//   3B4h  CRTC index (registers 0-17)
//   3B5h  CRTC data
//   3B8h  mode control    bit 1 graphics, bit 3 video on, bit 5 blink, bit 7 display page 1
//   3BAh  status          bit 7 vertical sync, inverted: 0 only while the beam retraces
//   3BFh  configuration   bit 0 graphics allowed, bit 1 page 1 allowed (memory at B800h)
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "pc/time.h"

namespace pc::video {

enum class HerculesModeControl : std::uint8_t {
  graphics = 0b0000'0010,
  video_on = 0b0000'1000,
  blink = 0b0010'0000,
  page_1 = 0b1000'0000,
};

enum class HerculesConfiguration : std::uint8_t {
  graphics_allowed = 0b01,
  page_1_allowed = 0b10,
};

enum class HerculesStatus : std::uint8_t {
  vertical_sync_inverted = 0b1000'0000,
};

// The 6845's registers as they are numbered: the first 12 set the timing and the cursor.
enum class CrtcRegister : std::uint8_t {
  horizontal_total = 0,
  horizontal_displayed = 1,
  horizontal_sync_position = 2,
  sync_width = 3,
  vertical_total = 4,
  vertical_total_adjust = 5,
  vertical_displayed = 6,
  vertical_sync_position = 7,
  interlace_mode = 8,
  maximum_scan_line = 9,
  cursor_start = 10,
  cursor_end = 11,
  start_address_high = 12,
  start_address_low = 13,
  cursor_address_high = 14,
  cursor_address_low = 15,
  light_pen_high = 16,
  light_pen_low = 17,
};

inline constexpr std::size_t crtc_register_count = 18;
inline constexpr std::size_t hercules_memory_bytes = 0x10000;
inline constexpr std::size_t hercules_page_bytes = 0x8000;
inline constexpr std::size_t hercules_bank_bytes = 0x2000;
inline constexpr int hercules_width = 720;
inline constexpr int hercules_rows = 348;
inline constexpr int hercules_row_bytes = 90;

// The timing of the card's 50 Hz frame that the status port follows.
inline constexpr Nanos hercules_frame_time = milliseconds(20);
inline constexpr Nanos hercules_vertical_sync_time = std::chrono::microseconds(1000);

class Hercules {
 public:
  void write_crtc_index(std::uint8_t value) { crtc_index_ = value; }
  void write_crtc_data(std::uint8_t value);
  std::uint8_t read_crtc_data() const;
  std::uint8_t crtc(CrtcRegister reg) const { return crtc_[static_cast<std::size_t>(reg)]; }

  void write_mode_control(std::uint8_t value) { mode_control_ = value; }
  std::uint8_t mode_control() const { return mode_control_; }
  void write_configuration(std::uint8_t value) { configuration_ = value & 0x03; }
  std::uint8_t configuration() const { return configuration_; }
  std::uint8_t read_status(Nanos now) const;

  // Graphics shows only when the mode control asks for it and the configuration allows it.
  bool graphics_shown() const;
  // The offset of the page being shown.
  std::size_t shown_page_offset() const;
  // What the BIOS writes for mode 7: text, video on, blink; the card's text timing.
  void set_text_mode_registers();

  // Whether B000h:offset reaches memory: page 1 (B800h) only when the configuration allows it.
  bool maps(std::uint32_t offset) const;

  std::array<std::uint8_t, hercules_memory_bytes> memory{};

 private:
  std::array<std::uint8_t, crtc_register_count> crtc_{};
  std::uint8_t crtc_index_ = 0;
  std::uint8_t mode_control_ = 0;
  std::uint8_t configuration_ = 0;
};

}  // namespace pc::video
