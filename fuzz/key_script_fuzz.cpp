#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/headless/key_script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string error;
  const auto script =
      host::KeyScript::parse(std::string_view(reinterpret_cast<const char*>(data), size), error);
  if (!script && error.empty()) __builtin_trap();  // a refusal always says why
  return 0;
}
