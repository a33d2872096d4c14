// Shared libraries that a command opens when it first needs them, so that the commands that do not
// need them start without loading them.
#pragma once

#include <dlfcn.h>

#include <optional>
#include <string>
#include <string_view>

namespace picshow::tool {

// Points `function` at the function `name` of an opened library; false where the library has none.
template <typename Function>
bool find_function(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  return function != nullptr;
}

// The functions that a command takes from a library, or why it could not have them.
template <typename Functions>
struct OpenedLibrary {
  std::optional<Functions> functions;
  std::string failure;

  // The library that the loader knows as `name`, with the functions that `find_all(library, functions)`
  // finds in it; it returns false where one is missing.
  template <typename FindAll>
  static OpenedLibrary open(const char* name, FindAll find_all) {
    void* library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return {std::nullopt, dlerror()};
    Functions found{};
    if (find_all(library, found)) return {found, {}};
    return {std::nullopt, dlerror()};
  }

  // The functions; nullptr with `error` saying that `what` cannot be loaded, and why, where not.
  const Functions* get(std::string_view what, std::string& error) const {
    if (!functions) error = "cannot load " + std::string(what) + ": " + failure;
    return functions ? &*functions : nullptr;
  }
};

}  // namespace picshow::tool
