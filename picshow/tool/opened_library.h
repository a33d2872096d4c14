// Shared libraries that a command opens when it first needs them, so that the commands that do not
// need them start without loading them.
#pragma once

#include <dlfcn.h>

namespace picshow::tool {

// Points `function` at the function `name` of an opened library; false where the library has none.
template <typename Function>
bool find_function(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  return function != nullptr;
}

}  // namespace picshow::tool
