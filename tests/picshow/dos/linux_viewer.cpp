/*
 * Runs run_picshow on a virtual machine with a virtual clock, and compares the display hardware of
 * two machines. The clock's callbacks drive the timer and the keyboard, and the idle callback
 * copies the video state before it presses Enter, so the copy holds what was on show while the
 * program waited. The comparison goes through the hardware part by part and adds a line of text
 * for a part only when something in it differs.
 */
#include "tests/picshow/dos/linux_viewer.h"

#include "pc/machine.h"
#include "pc/virtual_clock.h"
#include "picshow/program/picshow.h"

namespace picshow::dos {

LinuxRun run_linux_viewer(pc::video::Configuration configuration, std::string_view command_tail,
                          std::span<const std::uint8_t> file) {
  pc::VirtualClock clock;
  pc::Machine machine(clock);
  machine.set_video_configuration(configuration);
  LinuxRun run;
  clock.on_advance = [&machine](pc::Nanos now) { machine.timer.run_until(now); };
  clock.key_ready = [&machine] { return !machine.keyboard.empty(); };
  // The copy must come before the key, since with a key waiting the program can go on and change
  // the display. If it idles again the later copy replaces the earlier one; if it never idles,
  // shown stays empty.
  clock.on_idle = [&] {
    run.shown = machine.video;
    machine.keyboard.push({0x0D, 0x1C});
    return true;
  };
  run.return_code = run_picshow(machine, command_tail, file);
  run.printed = machine.standard_output;
  return run;
}

std::string display_differences(const pc::video::Video& dos, const pc::video::Video& linux_viewer) {
  std::string differences;
  const auto count = [&](const char* what, int wrong) {
    if (wrong != 0) differences += std::string(what) + ": " + std::to_string(wrong) + " differ\n";
  };
  if (dos.mode() != linux_viewer.mode()) differences += "BIOS mode differs\n";
  for (int k = 0; k < pc::video::plane_count; ++k) {
    int wrong = 0;
    // The counter is wider than the 16-bit offset, which would wrap to 0 before reaching a limit
    // of 65,536.
    for (std::uint32_t i = 0; i < pc::video::plane_bytes; ++i) {
      const auto offset = static_cast<std::uint16_t>(i);
      wrong += dos.planes.plane_byte(k, offset) != linux_viewer.planes.plane_byte(k, offset);
    }
    count(("plane " + std::to_string(k) + " bytes").c_str(), wrong);
  }
  int wrong = 0;
  for (std::size_t i = 0; i < dos.cga_memory.size(); ++i)
    wrong += dos.cga_memory[i] != linux_viewer.cga_memory[i];
  count("CGA bytes", wrong);
  wrong = 0;
  for (std::size_t i = 0; i < dos.hercules.memory.size(); ++i)
    wrong += dos.hercules.memory[i] != linux_viewer.hercules.memory[i];
  count("Hercules bytes", wrong);
  wrong = 0;
  for (std::size_t i = 0; i < dos.palette.values.size(); ++i)
    wrong += dos.palette.values[i] != linux_viewer.palette.values[i];
  count("palette registers", wrong);
  wrong = 0;
  // An 8-bit counter could never reach 256, so the index is narrowed inside the loop.
  for (int i = 0; i < 256; ++i) {
    const auto index = static_cast<std::uint8_t>(i);
    wrong += !(dos.dac.colour(index) == linux_viewer.dac.colour(index));
  }
  count("DAC registers", wrong);
  if (dos.dac.pixel_mask() != linux_viewer.dac.pixel_mask()) differences += "DAC pixel mask differs\n";
  if (dos.sequencer.map_mask() != linux_viewer.sequencer.map_mask()) differences += "map mask differs\n";
  if (dos.hercules.mode_control() != linux_viewer.hercules.mode_control() ||
      dos.hercules.configuration() != linux_viewer.hercules.configuration())
    differences += "Hercules mode control or configuration differs\n";
  for (std::size_t r = 0; r < 12; ++r) {
    const auto reg = static_cast<pc::video::CrtcRegister>(r);
    if (dos.hercules.crtc(reg) != linux_viewer.hercules.crtc(reg)) differences += "Hercules CRTC differs\n";
  }
  return differences;
}

}  // namespace picshow::dos
