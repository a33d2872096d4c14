// Bytes as hexadecimal pairs ("1B 5B 41 "), for the messages of tests on control sequences.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace testing_support {

inline std::string hex_bytes(std::string_view bytes) {
  std::string out;
  char buffer[4];
  for (const char c : bytes) {
    std::snprintf(buffer, sizeof buffer, "%02X ", static_cast<unsigned char>(c));
    out += buffer;
  }
  return out;
}

}  // namespace testing_support
