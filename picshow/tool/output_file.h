// Output files that are whole or not there: each is written to a new file beside it and renamed over
// the old one only when complete, so that a full disk, a failing device or a signal in the middle
// leaves the old file as it was and nothing else behind.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>

namespace picshow::tool {

// Writes the whole contents to `descriptor`; returns 0, or the errno value of the first failure.
using WriteContents = std::function<int(int descriptor)>;

// All of `bytes` to `descriptor`, through short writes and interruptions; 0 or the errno value.
int write_all(int descriptor, std::span<const std::uint8_t> bytes);

// Empty when `output` can be written by replace_file without touching `input`; otherwise what is
// wrong, to follow the output's name: it is the input (through any path or link), or it exists and is
// not a regular file.
std::string output_fault(const std::filesystem::path& input, const std::filesystem::path& output);

// Writes `path` (through a symbolic link, the file it names) as `write_contents` gives it, with the
// permissions of the file it replaces, else those a new file gets. Terminating signals that arrive
// meanwhile remove the new file before they end the process. Returns 0 or the errno value of what
// failed; the old file is then untouched.
int replace_file(const std::filesystem::path& path, const WriteContents& write_contents);

}  // namespace picshow::tool
