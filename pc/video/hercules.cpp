/*
 * Keeps the Hercules card's registers and derives from them what is shown and which memory
 * answers. Showing graphics or page 1 takes both a mode control bit and the configuration bit that
 * allows it; mapping page 1 takes the configuration bit alone.
 */
#include "pc/video/hercules.h"

namespace pc::video {

namespace {

// The monochrome adapter's 80 x 25 text timing, which mode 7 loads.
constexpr std::array<std::uint8_t, 12> text_crtc = {0x61, 0x50, 0x52, 0x0F, 0x19, 0x06,
                                                    0x19, 0x19, 0x02, 0x0D, 0x0B, 0x0C};

constexpr std::uint8_t bit(HerculesModeControl b) {
  return static_cast<std::uint8_t>(b);
}
constexpr std::uint8_t bit(HerculesConfiguration b) {
  return static_cast<std::uint8_t>(b);
}

}  // namespace

void Hercules::write_crtc_data(std::uint8_t value) {
  // A write with an index past the last register is dropped, which keeps the access inside the
  // array.
  if (crtc_index_ < crtc_register_count) crtc_[crtc_index_] = value;
}

std::uint8_t Hercules::read_crtc_data() const {
  // Only the cursor and light pen registers of the 6845 read back.
  if (crtc_index_ >= static_cast<std::uint8_t>(CrtcRegister::start_address_high) &&
      crtc_index_ < crtc_register_count)
    return crtc_[crtc_index_];
  return 0x00;
}

std::uint8_t Hercules::read_status(Nanos now) const {
  // The remainder is the time since the current frame began; sync fills the frame's end, and the
  // inverted bit reads 0 during it.
  const Nanos into_frame = now % hercules_frame_time;
  const bool in_sync = into_frame >= hercules_frame_time - hercules_vertical_sync_time;
  return in_sync ? 0x00 : static_cast<std::uint8_t>(HerculesStatus::vertical_sync_inverted);
}

bool Hercules::graphics_shown() const {
  return (mode_control_ & bit(HerculesModeControl::graphics)) != 0 &&
         (configuration_ & bit(HerculesConfiguration::graphics_allowed)) != 0;
}

std::size_t Hercules::shown_page_offset() const {
  const bool page_1 = (mode_control_ & bit(HerculesModeControl::page_1)) != 0 &&
                      (configuration_ & bit(HerculesConfiguration::page_1_allowed)) != 0;
  return page_1 ? hercules_page_bytes : 0;
}

void Hercules::set_text_mode_registers() {
  // Only registers 0-11 are loaded; the later ones keep their values.
  for (std::size_t i = 0; i < text_crtc.size(); ++i) crtc_[i] = text_crtc[i];
  mode_control_ = bit(HerculesModeControl::video_on) | bit(HerculesModeControl::blink);
}

bool Hercules::maps(std::uint32_t offset) const {
  if (offset < hercules_page_bytes) return true;
  // Does not ask which page is shown, so a program can draw on page 1 while page 0 is displayed.
  return offset < hercules_memory_bytes && (configuration_ & bit(HerculesConfiguration::page_1_allowed)) != 0;
}

}  // namespace pc::video
