// The headless host's last screen, written where PRANKS_SCREEN_OUT says.
#pragma once

#include <string>
#include <string_view>

namespace launch {

// Writes `text` to a regular file, created or replaced; "" or why it failed. Opened without blocking
// and checked again, for a FIFO or a directory put in the file's place after the settings were read.
std::string write_screen_out(const std::string& path, std::string_view text);

}  // namespace launch
