/*
 * Checks how a DOS command tail becomes an action with an adapter code, and how program arguments
 * are joined into such a tail. The parser's cases are a table of tails and expected results, run
 * through one parameterised test. The joining tests compare strings alone and also fix the limit
 * of 126 characters.
 */
#include "picshow/program/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using picshow::AdapterCode;
using picshow::CommandLine;
using picshow::CommandLineAction;

struct TailCase {
  std::string tail;
  CommandLine expected;
};

// Naming no adapter leaves the choice to detection. Tails the parser does not recognise are
// expected to give this value too, so a mistyped option is not reported as an error.
constexpr CommandLine detect{CommandLineAction::use_adapter, AdapterCode::none};
constexpr CommandLine version{CommandLineAction::show_version, AdapterCode::none};
constexpr CommandLine help{CommandLineAction::show_help_and_version, AdapterCode::none};
constexpr CommandLine use(AdapterCode code) {
  return {CommandLineAction::use_adapter, code};
}

class ParseCommandLine : public ::testing::TestWithParam<TailCase> {};

TEST_P(ParseCommandLine, GivesTheAdapterOrTheText) {
  EXPECT_EQ(picshow::parse_command_line(GetParam().tail), GetParam().expected)
      << '"' << GetParam().tail << '"';
}

// Leading blanks are skipped but a tab is not, and letters match in either case. The first option
// decides: " /CGA/EGA" gives the CGA.
INSTANTIATE_TEST_SUITE_P(
    Tails, ParseCommandLine,
    ::testing::Values(TailCase{" /CGA", use(AdapterCode::cga)}, TailCase{" /cga", use(AdapterCode::cga)},
                      TailCase{" /Cga", use(AdapterCode::cga)}, TailCase{"/EGA", use(AdapterCode::ega)},
                      TailCase{" /vga", use(AdapterCode::vga)}, TailCase{" /HeR", use(AdapterCode::hercules)},
                      TailCase{"      /EGA", use(AdapterCode::ega)},
                      // Four characters are compared, what follows them is not looked at.
                      TailCase{" /VGAX", use(AdapterCode::vga)}, TailCase{" /CGA/EGA", use(AdapterCode::cga)},
                      TailCase{" /VER", version}, TailCase{" /version", version},
                      // Too short for an option, or no option: detection.
                      TailCase{" /V", detect}, TailCase{" /?", detect}, TailCase{" /VG", detect},
                      TailCase{" -CGA", detect}, TailCase{" CGA", detect}, TailCase{"\t/CGA", detect},
                      TailCase{"     ", detect}, TailCase{"", detect},
                      // A question mark first, followed by anything.
                      TailCase{" ?", help}, TailCase{"?", help}, TailCase{" ?/CGA", help},
                      TailCase{"   ??x", help}, TailCase{" x?", detect}));

TEST(CommandTail, JoinsTheArgumentsAfterABlankEachAsDosPassesThem) {
  const std::vector<std::string> none;
  EXPECT_EQ(picshow::command_tail(none), "");
  const std::vector<std::string> two = {"/cga", "now"};
  EXPECT_EQ(picshow::command_tail(two), " /cga now");
  // An empty argument still adds its blank, unlike an empty list.
  const std::vector<std::string> empty_one = {""};
  EXPECT_EQ(picshow::command_tail(empty_one), " ");
}

TEST(CommandTail, HoldsAt126Characters) {
  // The blank and 125 letters fill the 126 characters, so nothing of the second argument fits, not
  // even its blank.
  const std::vector<std::string> long_one = {std::string(125, 'a'), "bcdef"};
  const std::string tail = picshow::command_tail(long_one);
  EXPECT_EQ(tail, " " + std::string(125, 'a'));
  const std::vector<std::string> exact = {std::string(125, 'z')};
  EXPECT_EQ(picshow::command_tail(exact).size(), 126u);
}

}  // namespace
