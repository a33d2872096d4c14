// The one setting of the program: how long the cockroaches wait, from the first command-line parameter.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace roaches {

// About 30 seconds of timer ticks.
inline constexpr std::int16_t default_start_delay = 540;

// A whole number: an optional sign, then decimal digits or "$" and hexadecimal digits in either case,
// nothing else, within the signed 32-bit range.
std::optional<std::int32_t> parse_whole_number(std::string_view text);

// 18 ticks a second of the number's low 16 bits, modulo 65536; the default when the first parameter is
// missing or not a whole number. Further parameters are not looked at.
std::int16_t start_delay_from(std::span<const std::string> parameters);

}  // namespace roaches
