// A monitor picture as a PNG file's bytes (libpng), for the headless host's screen file.
#pragma once

#include <optional>
#include <string>

#include "host/common/adapter_picture.h"

namespace host {

// An 8-bit RGB PNG of `picture`; nullopt with `error` set when libpng cannot make one.
std::optional<std::string> png_bytes(const AdapterPicture& picture, std::string& error);

}  // namespace host
