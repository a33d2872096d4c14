// The headless host's last screen, written where PRANKS_SCREEN_OUT says.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "pc/machine.h"

namespace launch {

// What the screen file holds: where its name ends in ".png" (in any case) the picture that the monitor
// shows at the machine's present moment, blink included, as a PNG; otherwise the screen's text and its
// attributes in hexadecimal. nullopt with `error` set when the picture cannot be encoded.
std::optional<std::string> screen_out_contents(const std::string& path, pc::Machine& machine,
                                               std::string& error);

// Writes `text` to a regular file, created or replaced; "" or why it failed. Opened without blocking
// and checked again, for a FIFO or a directory put in the file's place after the settings were read.
std::string write_screen_out(const std::string& path, std::string_view text);

}  // namespace launch
