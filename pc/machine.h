// The virtual PC that the programs run on: the devices and BIOS state they use, and nothing of the
// host. It makes no system calls and keeps no time of its own; the Clock a host supplies is its time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pc/clock.h"
#include "pc/font.h"
#include "pc/heap.h"
#include "pc/keyboard.h"
#include "pc/speaker.h"
#include "pc/text_screen.h"
#include "pc/time.h"
#include "pc/timer.h"
#include "pc/video/far_address.h"
#include "pc/video/video.h"

namespace pc {

enum class Adapter : std::uint8_t { vga, ega, cga, mda, hercules, hercules_incolor };

// I/O ports that the programs drive.
enum class Port : std::uint16_t {
  timer_counter_2 = 0x42,
  timer_control = 0x43,
  ppi_port_b = 0x61,
  // The monochrome adapter's ports: the Hercules card's, or an EGA's or VGA's in mode 7.
  monochrome_crtc_index = 0x3B4,
  monochrome_crtc_data = 0x3B5,
  hercules_mode_control = 0x3B8,
  monochrome_status = 0x3BA,
  hercules_configuration = 0x3BF,
  sequencer_index = 0x3C4,
  sequencer_data = 0x3C5,
  dac_pixel_mask = 0x3C6,
  dac_read_index = 0x3C7,  // reads the DAC state
  dac_write_index = 0x3C8,
  dac_data = 0x3C9,
};

// How long one read of a status port takes on the ISA bus: a loop that polls one moves time on.
inline constexpr Nanos status_read_time = std::chrono::microseconds(1);

struct TimeOfDay {
  std::uint8_t hour = 0;
  std::uint8_t minute = 0;
  std::uint8_t second = 0;
  std::uint8_t hundredths = 0;
};

class Machine {
 public:
  explicit Machine(Clock& clock) : clock_(clock) {
    video.configure(video::Configuration::vga);
    settle_display();
  }
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  Clock& clock() { return clock_; }
  Nanos now() { return clock_.now(); }

  // Const: a read changes no device; a status read only lets time pass on the clock.
  std::uint8_t in(Port port) const;
  void out(Port port, std::uint8_t value);

  // The display hardware, and the state its BIOS leaves at power on (its text mode, the screen blank).
  void set_video_configuration(video::Configuration configuration);

  // Interrupt 10h function 00h: bit 7 of `mode` keeps the memory. A text mode blanks the screen in
  // attribute 07h and homes the cursor with the mode's normal shape; a graphics mode clears its display
  // memory. A mode the BIOS does not have changes nothing.
  void set_video_mode(std::uint8_t mode);

  // The memory bus where the programs reach it: the display memories, the text windows at B000h and
  // B800h, the video ROM at C000h. Elsewhere reads give FFh and writes are lost.
  std::uint8_t read_memory(FarAddress address) const;
  std::uint16_t read_memory_word(FarAddress address) const;
  void write_memory(FarAddress address, std::uint8_t value);
  // The bytes that `length` writes from `address` on reach, when they are one run of display memory;
  // empty where a write goes elsewhere or to several planes at once.
  std::span<std::uint8_t> memory_window(FarAddress address, std::size_t length);

  // Interrupt 21h function 09h: the text up to its '$' goes to the program's standard output, which the
  // host passes on once the program has ended.
  void dos_print(std::string_view text);

  // Whether the display differs from what it showed at power on: a cell of the text screen written, a
  // video mode set (even the same one again), the cursor's shape changed, a graphics picture shown, a
  // font pattern loaded. A host takes the user's screen only once a program has used the display, so
  // that a program that only prints text runs in a pipe.
  bool display_used() const { return look() != power_on_look_; }
  // What the display shows now counts as its power-on state: a host's own set-up of the machine (a
  // monochrome adapter's mode) is no use of it by the program.
  void settle_display() { power_on_look_ = look(); }

  // The local time of day at which the machine was switched on; the DOS clock and the BIOS tick count
  // run from there.
  void set_time_of_day_at_power_on(Nanos since_midnight);
  TimeOfDay time_of_day();

  TextScreen screen;
  Font font;
  Heap heap;
  Keyboard keyboard;
  Timer timer;
  Speaker speaker;
  Adapter adapter = Adapter::vga;
  video::Video video;
  std::string standard_output;

  // Keeps what listens to the machine (a host's sound) until the machine goes, before anything else of
  // it: a resident routine's clicks last as long as the machine runs it.
  void keep_attached(std::shared_ptr<void> attachment) { attachments_.push_back(std::move(attachment)); }

 private:
  // What the display shows, as far as telling whether a program used it needs.
  struct DisplayLook {
    std::array<std::uint8_t, text_bytes> text{};
    std::uint8_t video_mode = 0;
    std::uint64_t mode_sets = 0;
    CursorShape cursor_shape{};
    std::optional<video::GraphicsDisplay> graphics;
    std::array<bool, 256> user_loaded{};
    friend bool operator==(const DisplayLook&, const DisplayLook&) = default;
  };
  DisplayLook look() const {
    return {screen.memory,       screen.video_mode,        mode_sets_,
            screen.cursor_shape, video.graphics_display(), font.user_loaded};
  }

  Clock& clock_;
  Nanos time_of_day_at_power_on_{};
  std::uint64_t mode_sets_ = 0;
  DisplayLook power_on_look_;

  // Where in screen.memory a bus address of the text window lands, or nullopt.
  std::optional<std::size_t> text_window_offset(std::uint32_t address) const;

  // Last, so that they go first.
  std::vector<std::shared_ptr<void>> attachments_;
};

}  // namespace pc
