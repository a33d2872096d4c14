// Edit: "your files are already being edited", while the disks are kept busy for seven seconds.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "console/console.h"

namespace fakeide {

// A red box from (column, row) to (column + 62, row + 2) stays while ten odd file names are searched
// for in the current directory and along PATH, with 7 s of pauses between the searches; then its area
// is blank, black on blue. Reads no keys; the results are not used.
void edit_gag(console::Console& con, std::uint8_t column, std::uint8_t row);

// One search: the full name of `name` found in the current directory or along the directory list, or
// empty. The gag above searches with Console::find_on_path.
using FileSearch = std::function<std::string(std::string_view name, std::string_view directory_list)>;
void edit_gag(console::Console& con, std::uint8_t column, std::uint8_t row, const FileSearch& search);

}  // namespace fakeide
