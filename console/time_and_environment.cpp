// Delays and the DOS clock on the machine's clock, and the process environment.
#include <algorithm>
#include <cctype>

#include "console/console.h"

extern char** environ;

namespace console {

namespace {

// The four-iterator form of std::equal also compares lengths, so a name never matches a longer one
// that starts with it. The casts keep bytes from 80h up from reaching toupper as negative values.
bool same_name_ignoring_case(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
  });
}

}  // namespace

void Console::delay_ms(long milliseconds) {
  if (milliseconds <= 0) return;
  auto& clock = machine_.clock();
  clock.wait_until(clock.now() + pc::milliseconds(milliseconds));
}

pc::TimeOfDay Console::get_time() {
  return machine_.time_of_day();
}

// The first entry whose name matches wins. An unset variable and an empty one both give an empty
// string.
std::string Console::get_env(std::string_view name) const {
  for (char** entry = environ; entry && *entry; ++entry) {
    const std::string_view definition(*entry);
    const auto equals = definition.find('=');
    if (equals != std::string_view::npos && same_name_ignoring_case(definition.substr(0, equals), name))
      return std::string(definition.substr(equals + 1));
  }
  return {};
}

}  // namespace console
