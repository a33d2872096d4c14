/*
 * Runs the program in one straight pass: the command tail picks a text or an adapter, the picture
 * is read from `self`, and only then does the display leave text mode. Each failure prints its
 * text and returns before that switch, so only the successful path has to restore the mode.
 */
#include "picshow/program/picshow.h"

#include <string>

#include "picshow/format/picture_file.h"
#include "picshow/program/command_line.h"
#include "picshow/program/detection.h"
#include "picshow/program/display.h"
#include "picshow/program/texts.h"

namespace picshow {

namespace {

// Interrupt 16h function 00h: waits for a keystroke and takes it.
void wait_for_key(pc::Machine& machine) {
  while (machine.keyboard.empty()) machine.clock().wait_for_key();
  machine.keyboard.pop();
}

}  // namespace

int run_picshow(pc::Machine& machine, std::string_view command_tail, std::span<const std::uint8_t> self) {
  const CommandLine command_line = parse_command_line(command_tail);
  if (command_line.action == CommandLineAction::show_version) {
    machine.dos_print(version_text);
    return shown_code;
  }
  if (command_line.action == CommandLineAction::show_help_and_version) {
    machine.dos_print(help_text);
    machine.dos_print(version_text);
    return shown_code;
  }
  AdapterCode adapter = command_line.adapter;
  // An adapter named on the command line wins; the machine is probed only without one.
  if (adapter == AdapterCode::none) adapter = detect_adapter(machine);
  if (adapter == AdapterCode::none) {
    machine.dos_print(no_graphics_card_text);
    machine.dos_print(help_text);
    return no_adapter_code;
  }

  std::string error;
  const auto picture = read_picture_file(self, error);
  // Returns 2 like an unsuitable card, so only the printed text tells the two apart.
  if (!picture) {
    machine.dos_print(damaged_picture_text);
    return unsuitable_code;
  }
  Display display;
  if (!set_up_mode(machine, adapter, *picture, display)) {
    machine.dos_print(inappropriate_card_text);
    return unsuitable_code;
  }
  draw_picture(machine, display, *picture);
  // Holds the picture on the screen; without the wait, the return to text mode would follow the
  // drawing at once.
  wait_for_key(machine);
  restore_text_mode(machine, adapter);
  return shown_code;
}

}  // namespace picshow
