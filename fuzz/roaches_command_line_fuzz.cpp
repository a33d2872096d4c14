#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "roaches/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> parameters{std::string(reinterpret_cast<const char*>(data), size)};
  const std::int16_t delay = roaches::start_delay_from(parameters);
  const auto number = roaches::parse_whole_number(parameters.front());
  // Anything that is not a whole number gives the default; a whole number gives 18 ticks a second.
  const auto expected = number ? static_cast<std::int16_t>(static_cast<std::uint16_t>(*number) * 18u)
                               : roaches::default_start_delay;
  if (delay != expected) __builtin_trap();
  return 0;
}
