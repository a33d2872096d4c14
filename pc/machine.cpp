/*
 * Routes a program's port and memory accesses to the emulated hardware, and keeps the text screen
 * and the video hardware in step when the mode changes. Video registers, the monochrome status
 * aside, are reached only when the configured adapter has them. Memory accesses go to the text
 * screen while the current mode's text window covers the address, and to video memory otherwise,
 * so a mode set also changes where later accesses land.
 */
#include "pc/machine.h"

#include "pc/cursor_shape.h"
#include "pc/video_modes.h"

namespace pc {

namespace {

// The card flags are tested before the BIOS class, Hercules first; a row with neither card and a
// class other than EGA counts as VGA.
constexpr Adapter text_look(const video::ConfigurationRow& row) {
  if (row.hercules_card) return Adapter::hercules;
  if (row.cga_card) return Adapter::cga;
  return row.bios == video::BiosClass::ega ? Adapter::ega : Adapter::vga;
}

}  // namespace

std::uint8_t Machine::in(Port port) const {
  const bool planes = video.has_planes();
  const bool dac = video.has_dac();
  switch (port) {
    case Port::ppi_port_b:
      return speaker.read_port_b();
    case Port::timer_counter_2:
    case Port::timer_control:
    case Port::monochrome_crtc_index:
    case Port::hercules_mode_control:
    case Port::hercules_configuration:
      break;
    case Port::monochrome_crtc_data:
      if (video.has_hercules()) return video.hercules.read_crtc_data();
      break;
    case Port::monochrome_status:
      // A read costs machine time. A program that polls the status in a loop thus moves the clock
      // on by itself and reaches the moment when the status changes.
      clock_.wait_until(clock_.now() + status_read_time);
      return video.read_monochrome_status(clock_.now());
    case Port::sequencer_index:
      if (planes) return video.sequencer.read_index();
      break;
    case Port::sequencer_data:
      if (planes) return video.sequencer.read_data();
      break;
    case Port::dac_pixel_mask:
      if (dac) return video.dac.pixel_mask();
      break;
    case Port::dac_read_index:
      // Input from this port gives the DAC's state, not the index last written to it.
      if (dac) return video.dac.read_state();
      break;
    case Port::dac_write_index:
      if (dac) return video.dac.read_write_index();
      break;
    case Port::dac_data:
      if (dac) return video.dac.read_data();
      break;
  }
  return 0xFF;  // an unused port reads as an open bus
}

void Machine::out(Port port, std::uint8_t value) {
  const bool planes = video.has_planes();
  const bool dac = video.has_dac();
  const bool hercules = video.has_hercules();
  switch (port) {
    case Port::ppi_port_b:
      // Speaker and timer writes carry the present moment, because the spacing of the writes
      // matters for sound as much as their values.
      speaker.write_port_b(value, clock_.now());
      break;
    case Port::timer_control:
      speaker.write_control(value, clock_.now());
      break;
    case Port::timer_counter_2:
      speaker.write_counter(value, clock_.now());
      break;
    case Port::monochrome_crtc_index:
      if (hercules) video.hercules.write_crtc_index(value);
      break;
    case Port::monochrome_crtc_data:
      if (hercules) video.hercules.write_crtc_data(value);
      break;
    case Port::hercules_mode_control:
      if (hercules) video.hercules.write_mode_control(value);
      break;
    case Port::hercules_configuration:
      if (hercules) video.hercules.write_configuration(value);
      break;
    case Port::monochrome_status:
      break;
    case Port::sequencer_index:
      if (planes) video.sequencer.write_index(value);
      break;
    case Port::sequencer_data:
      if (planes) video.sequencer.write_data(value);
      break;
    case Port::dac_pixel_mask:
      if (dac) video.dac.write_pixel_mask(value);
      break;
    case Port::dac_read_index:
      if (dac) video.dac.write_read_index(value);
      break;
    case Port::dac_write_index:
      if (dac) video.dac.write_write_index(value);
      break;
    case Port::dac_data:
      if (dac) video.dac.write_data(value);
      break;
  }
}

void Machine::set_video_configuration(video::Configuration configuration) {
  // This has to come first: the adapter's look, the start mode and the check whether that mode is
  // supported all depend on the configuration set here.
  video.configure(configuration);
  adapter = text_look(video.configuration());
  set_video_mode(video.configuration().start_mode);
  // The hardware's own start is no use of the display.
  settle_display();
}

void Machine::set_video_mode(std::uint8_t mode) {
  // The flag is split off so that the support check and the stored mode see the bare mode number.
  const auto number = static_cast<std::uint8_t>(mode & ~keep_memory_bit);
  const bool keep_memory = (mode & keep_memory_bit) != 0;
  // An unsupported mode changes nothing: screen, cursor and the count of mode sets stay as they
  // were.
  if (!video.supports_mode(number)) return;
  ++mode_sets_;
  screen.video_mode = number;
  screen.char_height = static_cast<std::uint8_t>(character_height(number));
  video.set_mode(number, keep_memory);
  screen.cursor_column = 0;
  screen.cursor_row = 0;
  if (is_text_mode(number)) {
    if (!keep_memory) screen.fill({' ', 0x07});
    screen.cursor_shape = normal_cursor_shape(number);
    return;
  }
  // No text shows in a graphics mode, nor a cursor; a host that draws only text shows a black screen.
  if (!keep_memory) screen.fill({' ', 0x00});
  screen.cursor_shape = hidden_cursor_shape;
}

// Gives the offset into the text screen's memory, or nullopt when the address belongs elsewhere;
// reads, writes and windows all decide by it.
std::optional<std::size_t> Machine::text_window_offset(std::uint32_t address) const {
  const auto mode = video_mode(screen.video_mode);
  if (!mode || !mode->is_text()) return std::nullopt;
  // A Hercules card can show graphics while the mode number still says monochrome text; the
  // addresses then belong to its video memory.
  if (mode->kind == ModeKind::monochrome_text && video.has_hercules() && video.hercules.graphics_shown())
    return std::nullopt;
  const std::uint32_t window = mode->window_address();
  // The lower bound is tested first, as the subtraction below is unsigned and would wrap for a
  // smaller address.
  if (address < window || address >= window + text_bytes) return std::nullopt;
  return address - window;
}

std::uint8_t Machine::read_memory(FarAddress address) const {
  const std::uint32_t linear = address.linear();
  if (const auto text = text_window_offset(linear)) return screen.memory[*text];
  // An address where the video hardware has nothing to give reads as FFh, like an unused port.
  return video.read(linear).value_or(0xFF);
}

std::uint16_t Machine::read_memory_word(FarAddress address) const {
  // The offset wraps at 16 bits, so the high byte of a word at offset FFFFh comes from offset 0 of
  // the same segment.
  const FarAddress high{address.segment, static_cast<std::uint16_t>(address.offset + 1)};
  return static_cast<std::uint16_t>(read_memory(address) | (read_memory(high) << 8));
}

void Machine::write_memory(FarAddress address, std::uint8_t value) {
  const std::uint32_t linear = address.linear();
  if (const auto text = text_window_offset(linear)) {
    screen.memory[*text] = value;
    return;
  }
  video.write(linear, value);
}

// Direct access to a run of bytes, without a call for each. An empty span means that there is no
// such view and the caller has to use read_memory and write_memory.
std::span<std::uint8_t> Machine::memory_window(FarAddress address, std::size_t length) {
  if (length == 0) return {};
  const std::uint32_t linear = address.linear();
  if (const auto text = text_window_offset(linear)) {
    if (*text + length > text_bytes) return {};
    return std::span<std::uint8_t>(screen.memory.data() + *text, length);
  }
  // A run that would also reach the text window goes byte by byte.
  if (text_window_offset(linear + static_cast<std::uint32_t>(length) - 1)) return {};
  return video.window(linear, length);
}

void Machine::dos_print(std::string_view text) {
  // A DOS string ends at the dollar sign: "Hi$there" adds "Hi". Without one, find gives npos and
  // the whole text is taken.
  standard_output += text.substr(0, text.find('$'));
}

void Machine::set_time_of_day_at_power_on(Nanos since_midnight) {
  time_of_day_at_power_on_ = since_midnight;
  // The tick count is set from the same moment, in whole ticks with the fraction dropped, so that
  // both clocks of the machine agree at power on.
  timer.set_tick_count(static_cast<std::uint32_t>(since_midnight.count() / Timer::tick_time(1).count()));
}

TimeOfDay Machine::time_of_day() {
  constexpr std::int64_t day_ns = 24LL * 3600 * 1000000000LL;
  // The remainder carries the clock over midnight: two seconds after a power on at 23:59:59 it is
  // 00:00:01.
  const std::int64_t ns = (time_of_day_at_power_on_ + clock_.now()).count() % day_ns;
  const std::int64_t centis = ns / 10000000;
  // An hour has 360000 hundredths and a minute 6000. For example, 4953025 gives 13 hours, 825 % 60
  // = 45 minutes, 49530 % 60 = 30 seconds and 25 hundredths.
  return {static_cast<std::uint8_t>(centis / 360000), static_cast<std::uint8_t>(centis / 6000 % 60),
          static_cast<std::uint8_t>(centis / 100 % 60), static_cast<std::uint8_t>(centis % 100)};
}

}  // namespace pc
