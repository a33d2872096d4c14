/*
 * libFuzzer target that turns any bytes into an argument list, makes a command tail of it and
 * parses that, trapping on an overlong tail or an inconsistent adapter choice.
 */
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "picshow/program/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Arguments split at NUL bytes, as the kernel hands them over.
  std::vector<std::string> arguments(1);
  for (std::size_t i = 0; i < size; ++i) {
    // The bytes a, 0, 0, b give "a", "" and "b"; the string made up front keeps back() valid
    // before any NUL.
    if (data[i] == 0)
      arguments.emplace_back();
    else
      arguments.back() += static_cast<char>(data[i]);
  }
  const std::string tail = picshow::command_tail(arguments);
  if (tail.size() > picshow::longest_command_tail) __builtin_trap();
  const picshow::CommandLine line = picshow::parse_command_line(tail);
  using picshow::AdapterCode;
  // A value outside these five traps even when the action is use_adapter.
  const bool known = line.adapter == AdapterCode::none || line.adapter == AdapterCode::cga ||
                     line.adapter == AdapterCode::ega || line.adapter == AdapterCode::vga ||
                     line.adapter == AdapterCode::hercules;
  // Only an adapter choice names an adapter.
  if (!known || (line.action != picshow::CommandLineAction::use_adapter && line.adapter != AdapterCode::none))
    __builtin_trap();
  return 0;
}
