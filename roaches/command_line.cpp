/*
 * Turns the first parameter into a delay in timer ticks: the parser strips sign and base prefix,
 * converts the bare digits, and whatever it rejects yields the default delay.
 */
#include "roaches/command_line.h"

#include <charconv>
#include <limits>

#include "roaches/word.h"

namespace roaches {

std::optional<std::int32_t> parse_whole_number(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  int base = 10;
  // The sign comes before the prefix: "-$10" gives -16, "$-10" nothing.
  if (!text.empty() && text.front() == '$') {
    base = 16;
    text.remove_prefix(1);
  }
  // An unsigned parse takes no second sign, no blank and no "0x": the digits alone, or nothing.
  std::uint64_t magnitude = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, magnitude, base);
  if (text.empty() || error != std::errc{} || stop != end) return std::nullopt;
  constexpr std::uint64_t largest_positive = std::numeric_limits<std::int32_t>::max();
  // Only a minus admits 2147483648; negating in 64 bits keeps that from overflowing.
  if (magnitude > largest_positive + (negative ? 1 : 0)) return std::nullopt;
  const auto value = static_cast<std::int64_t>(magnitude);
  return static_cast<std::int32_t>(negative ? -value : value);
}

std::int16_t start_delay_from(std::span<const std::string> parameters) {
  if (parameters.empty()) return default_start_delay;
  const auto seconds = parse_whole_number(parameters.front());
  if (!seconds) return default_start_delay;
  constexpr std::uint32_t ticks_per_second = 18;
  // The product wraps too: 3641 seconds make 65538, hence 2 ticks, and -1 becomes FFFFh, hence
  // -18.
  const std::uint32_t low_word = static_cast<std::uint32_t>(*seconds) & 0xFFFFu;
  return wrap16(low_word * ticks_per_second);
}

}  // namespace roaches
