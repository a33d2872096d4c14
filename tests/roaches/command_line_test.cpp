#include "roaches/command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

struct DelayCase {
  std::vector<std::string> parameters;
  std::int16_t start_delay;
};

// Expected delays are (value x 18) modulo 65536 of the value's low 16 bits, as a signed word.
const DelayCase delay_cases[] = {
    {{}, 540},
    {{"abc"}, 540},
    {{"5x"}, 540},
    {{"$"}, 540},
    {{"+"}, 540},
    {{"-"}, 540},
    {{""}, 540},
    {{" 10"}, 540},
    {{"10 "}, 540},
    {{"+-10"}, 540},
    {{"$-10"}, 540},
    {{"0x10"}, 540},
    {{"1.5"}, 540},
    {{"10"}, 180},
    {{"$A"}, 180},
    {{"$a"}, 180},
    {{"+10"}, 180},
    {{"010"}, 180},
    {{"0"}, 0},
    {{"-1"}, -18},           // FFFFh x 18 = 11FFEEh, low word FFEEh
    {{"-$A"}, -180},         // FFF6h x 18 = 11FF4Ch, low word FF4Ch
    {{"3641"}, 2},           // 3641 x 18 = 65538
    {{"$fF"}, 4590},         // 255 x 18
    {{"2147483647"}, -18},   // low word FFFFh
    {{"$7FFFFFFF"}, -18},    //
    {{"2147483648"}, 540},   // past the signed 32-bit range
    {{"$80000000"}, 540},    //
    {{"-2147483648"}, 0},    // low word 0000h
    {{"-$80000000"}, 0},     //
    {{"-2147483649"}, 540},  //
    {{"99999999999999999999"}, 540},
    {{"65536"}, 0},        // low word 0000h
    {{"65537"}, 18},       // low word 0001h
    {{"10", "abc"}, 180},  // only the first parameter counts
    {{"abc", "10"}, 540},  //
};

TEST(StartDelay, ComesFromTheFirstParameterOnly) {
  for (const DelayCase& c : delay_cases) {
    SCOPED_TRACE(c.parameters.empty() ? std::string("(none)") : "\"" + c.parameters.front() + "\"");
    EXPECT_EQ(roaches::start_delay_from(c.parameters), c.start_delay);
  }
}

TEST(StartDelay, WholeNumbersKeepTheirValue) {
  EXPECT_EQ(roaches::parse_whole_number("-2147483648"), std::optional<std::int32_t>(INT32_MIN));
  EXPECT_EQ(roaches::parse_whole_number("$7fffffff"), std::optional<std::int32_t>(INT32_MAX));
  EXPECT_EQ(roaches::parse_whole_number("-$1F"), std::optional<std::int32_t>(-31));
  EXPECT_EQ(roaches::parse_whole_number("$"), std::nullopt);
}

}  // namespace
