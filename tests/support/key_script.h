// A key script written out in a test: a script that does not parse fails the test that wrote it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "host/headless/key_script.h"

namespace testing_support {

inline host::KeyScript keys(std::string_view text) {
  std::string error;
  auto script = host::KeyScript::parse(text, error);
  EXPECT_TRUE(script) << error;
  return script.value_or(host::KeyScript{});
}

}  // namespace testing_support
