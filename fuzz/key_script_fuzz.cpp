// libFuzzer target for the key script parser: any text is a script or a refusal that says why, and a
// script never waits longer in all than the virtual clock is allowed to run for it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/headless/key_script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string error;
  const auto script =
      host::KeyScript::parse(std::string_view(reinterpret_cast<const char*>(data), size), error);
  if (!script) {
    if (error.empty()) __builtin_trap();  // a refusal always says why
    return 0;
  }
  pc::Nanos waited{};
  for (const host::ScriptKey& step : script->keys) {
    if (!step.after) continue;
    if (*step.after < pc::Nanos(0) || *step.after > host::KeyScript::longest_wait - waited) __builtin_trap();
    waited += *step.after;
  }
  return 0;
}
