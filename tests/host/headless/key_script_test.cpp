/*
 * Checks how host::KeyScript::parse turns a script of key names, quoted text and waits into a list
 * of entries, and what it says when it refuses one. An entry has an optional key and an optional
 * wait before it; waits in a row are added together and attached to the next key, or to an entry
 * without a key at the end of the script. Several tests hold the limit on waiting: one day for the
 * whole script, with the day itself still allowed.
 */
#include "host/headless/key_script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using pc::Keystroke;

// keys and waits_ms run in parallel and must have the same length, as the test uses one index for
// both and checks only the number of keys.
struct ParseCase {
  const char* script;
  // Character first, then scan code; keys without a character, such as the arrows, have 0 for the
  // first.
  std::vector<Keystroke> keys;
  std::vector<long> waits_ms;  // -1: typed when asked
};

// Two waits in a row add up: 500 ms and 1.5 s give x a wait of 2000. Russian letters become code
// page 866 bytes with the scan codes of their keys. Ctrl-Q gives 51h AND 1Fh = 11h in either case,
// while a bare letter keeps its case. Ctrl-[ and Esc share the character 1Bh and differ only in
// scan code.
const ParseCase parse_cases[] = {
    {"Down Down Enter", {{0, 0x50}, {0, 0x50}, {13, 0x1C}}, {-1, -1, -1}},
    {"Esc wait 35s Enter", {{27, 0x01}, {13, 0x1C}}, {-1, 35000}},
    {"wait 500ms wait 1.5s x", {{'x', 0x2D}}, {2000}},
    {"\"Hi\" Space", {{'H', 0x23}, {'i', 0x17}, {' ', 0x39}}, {-1, -1, -1}},
    {"\"Да\"", {{0x84, 0x26}, {0xA0, 0x21}}, {-1, -1}},
    {"Ctrl-Q r ctrl-q C", {{0x11, 0x10}, {'r', 0x13}, {0x11, 0x10}, {'C', 0x2E}}, {-1, -1, -1, -1}},
    {"F1 Shift-F1 Ctrl-F1 Alt-F1 F12",
     {{0, 0x3B}, {0, 0x54}, {0, 0x5E}, {0, 0x68}, {0, 0x86}},
     {-1, -1, -1, -1, -1}},
    {"Alt-X Ctrl-Break Home End PgUp PgDn Ins Del",
     {{0, 0x2D}, {0, 0}, {0, 0x47}, {0, 0x4F}, {0, 0x49}, {0, 0x51}, {0, 0x52}, {0, 0x53}},
     {-1, -1, -1, -1, -1, -1, -1, -1}},
    {"\"a\\\"b\"", {{'a', 0x1E}, {'"', 0x28}, {'b', 0x30}}, {-1, -1, -1}},
    {"Ctrl-[ Ctrl-] Esc", {{0x1B, 0x1A}, {0x1D, 0x1B}, {0x1B, 0x01}}, {-1, -1, -1}},
    {"", {}, {}},
};

TEST(KeyScript, ParsesKeysTextAndWaits) {
  for (const ParseCase& c : parse_cases) {
    std::string error;
    const auto script = host::KeyScript::parse(c.script, error);
    ASSERT_TRUE(script) << c.script << ": " << error;
    // Stops here on a mismatch, before the loop indexes the parsed keys.
    ASSERT_EQ(script->keys.size(), c.keys.size()) << c.script;
    for (std::size_t i = 0; i < c.keys.size(); ++i) {
      ASSERT_TRUE(script->keys[i].key) << c.script;
      EXPECT_EQ(*script->keys[i].key, c.keys[i]) << c.script << " key " << i;
      // An absent wait becomes -1, which keeps it apart from a wait of zero.
      const long wait =
          script->keys[i].after
              ? static_cast<long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(*script->keys[i].after).count())
              : -1;
      EXPECT_EQ(wait, c.waits_ms[i]) << c.script << " key " << i;
    }
  }
}

// The second entry carries the 2 s and has no key to type.
TEST(KeyScript, AWaitAtTheEndOnlyLetsTimePass) {
  std::string error;
  const auto script = host::KeyScript::parse("Enter wait 2s", error);
  ASSERT_TRUE(script);
  ASSERT_EQ(script->keys.size(), 2u);
  EXPECT_FALSE(script->keys[1].key);
}

std::string repeated(std::string_view text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// The limit is inclusive, for one wait and for a sum: 720 min + 43200 s and 160 x 9 min both come
// to exactly 1440 min.
TEST(KeyScript, WaitsMayAddUpToADay) {
  // A day is 24 h = 1440 min = 86 400 s = 86 400 000 ms.
  const std::pair<std::string, long> cases[] = {
      {"wait 1440m x", 86'400'000},      {"wait 86400s x", 86'400'000},
      {"wait 86400000ms x", 86'400'000}, {"wait 720m wait 43200s x", 86'400'000},
      {"wait 1439.5m x", 86'370'000},    {repeated("wait 9m ", 160) + "x", 86'400'000},
  };
  for (const auto& [text, waited_ms] : cases) {
    std::string error;
    const auto script = host::KeyScript::parse(text, error);
    ASSERT_TRUE(script) << text.substr(0, 40) << ": " << error;
    ASSERT_EQ(script->keys.size(), 1u);
    ASSERT_TRUE(script->keys[0].after);
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::milliseconds>(*script->keys[0].after).count(),
              waited_ms)
        << text.substr(0, 40);
  }
  std::string error;
  // Waits count across keys and at the end of the script: 1000 + 400 + 40 = 1440 min. The third
  // entry is the final wait without a key.
  const auto spread = host::KeyScript::parse("wait 1000m a wait 400m b wait 40m", error);
  ASSERT_TRUE(spread) << error;
  EXPECT_EQ(spread->keys.size(), 3u);
}

TEST(KeyScript, WaitsBeyondADayAreRefused) {
  // One wait over the limit and a sum over it have different messages. 161 x 9 = 1449 min fails as
  // a sum, while the rows of 1000000m already fail at their first wait. 150 of those would be
  // 9.0e18 ns, just inside a signed 64-bit count, and 160 would be 9.6e18, beyond its 9.22e18.
  const std::pair<std::string, const char*> cases[] = {
      {"wait 1441m x", "longer than a day"},
      {"wait 86400001ms", "longer than a day"},
      {"wait 86400.001s", "longer than a day"},
      {"wait 1e300m", "longer than a day"},
      {"wait infm", "longer than a day"},
      {"wait 1000000m", "longer than a day"},
      {"wait 1440m wait 1ms", "add up to more than a day"},
      {"wait 1000m a wait 400m b wait 41m c", "add up to more than a day"},
      {repeated("wait 9m ", 161), "add up to more than a day"},
      // Once a signed 64-bit sum of nanoseconds overflowed here, and the run spun for years of ticks.
      {repeated("wait 1000000m ", 150) + "x", "longer than a day"},
      {repeated("wait 1000000m ", 160) + "x", "longer than a day"},
  };
  for (const auto& [text, says] : cases) {
    std::string error;
    EXPECT_FALSE(host::KeyScript::parse(text, error)) << text.substr(0, 40);
    EXPECT_NE(error.find(says), std::string::npos) << text.substr(0, 40) << " gave: " << error;
  }
}

// The error has to name the offending word or the reason. A wait needs a number that is not
// negative and a known unit, and h is not one.
TEST(KeyScript, BadScriptsSayWhatIsWrong) {
  const std::pair<const char*, const char*> cases[] = {
      {"Down Sideways", "Sideways"}, {"wait", "wait"},           {"wait soon x", "soon"}, {"wait -1s", "-1s"},
      {"\"open", "not closed"},      {"\"€\"", "code page 866"}, {"Shift-q", "Shift-q"},  {"wait 5h", "5h"},
  };
  for (const auto& [script, says] : cases) {
    std::string error;
    EXPECT_FALSE(host::KeyScript::parse(script, error)) << script;
    EXPECT_NE(error.find(says), std::string::npos) << script << " gave: " << error;
  }
}

}  // namespace
