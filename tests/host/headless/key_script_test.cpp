#include "host/headless/key_script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using pc::Keystroke;

struct ParseCase {
  const char* script;
  std::vector<Keystroke> keys;
  std::vector<long> waits_ms;  // -1: typed when asked
};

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
    ASSERT_EQ(script->keys.size(), c.keys.size()) << c.script;
    for (std::size_t i = 0; i < c.keys.size(); ++i) {
      ASSERT_TRUE(script->keys[i].key) << c.script;
      EXPECT_EQ(*script->keys[i].key, c.keys[i]) << c.script << " key " << i;
      const long wait =
          script->keys[i].after
              ? static_cast<long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(*script->keys[i].after).count())
              : -1;
      EXPECT_EQ(wait, c.waits_ms[i]) << c.script << " key " << i;
    }
  }
}

TEST(KeyScript, AWaitAtTheEndOnlyLetsTimePass) {
  std::string error;
  const auto script = host::KeyScript::parse("Enter wait 2s", error);
  ASSERT_TRUE(script);
  ASSERT_EQ(script->keys.size(), 2u);
  EXPECT_FALSE(script->keys[1].key);
}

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
