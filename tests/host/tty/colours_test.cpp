// Colour mapping, checked whole: the 16 VGA colours exactly in 24-bit colour, and the nearest of 256 and
// of 16 against formulas of their own.
#include "host/tty/colours.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "host/tty/status_reply.h"
#include "host/tty/terminal_capabilities.h"

namespace {

using host::ColourDepth;
using pc::Rgb;

// The VGA's default text palette, as its DAC values scaled to 8 bits.
constexpr const char* vga_hex[16] = {"000000", "0000AA", "00AA00", "00AAAA", "AA0000", "AA00AA",
                                     "AA5500", "AAAAAA", "555555", "5555FF", "55FF55", "55FFFF",
                                     "FF5555", "FF55FF", "FFFF55", "FFFFFF"};

Rgb from_hex(const char* hex) {
  const unsigned long v = std::stoul(hex, nullptr, 16);
  return {static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
          static_cast<std::uint8_t>(v)};
}

int distance(Rgb a, Rgb b) {
  const int dr = a.red - b.red, dg = a.green - b.green, db = a.blue - b.blue;
  return dr * dr + dg * dg + db * db;
}

// xterm's 256-colour palette from its definition (256colres.pl): cube levels 0, 95 + 40 k; greys 8 + 10 k.
Rgb palette(int index) {
  if (index >= 232) {
    const auto g = static_cast<std::uint8_t>(8 + 10 * (index - 232));
    return {g, g, g};
  }
  const auto level = [](int k) { return static_cast<std::uint8_t>(k == 0 ? 0 : 55 + 40 * k); };
  const int c = index - 16;
  return {level(c / 36), level(c / 6 % 6), level(c % 6)};
}

// The nearest colour found without a search: per channel the nearest cube level (the distance is a
// sum over channels), and the grey nearest to the channels' mean; then whichever of the two is nearer.
int nearest_256_by_formula(Rgb c) {
  const auto cube_level = [](int v) { return v < 48 ? 0 : v < 115 ? 1 : (v - 35) / 40; };
  const int cube = 16 + 36 * cube_level(c.red) + 6 * cube_level(c.green) + cube_level(c.blue);
  const double mean = (c.red + c.green + c.blue) / 3.0;
  const int grey = 232 + std::clamp(static_cast<int>(std::lround((mean - 8) / 10)), 0, 23);
  return distance(c, palette(grey)) < distance(c, palette(cube)) ? grey : cube;
}

// ANSI colour numbers count red as bit 0 and blue as bit 2, the VGA the other way round.
int ansi_of_vga(int v) {
  return (v & 0b1010) | ((v & 1) << 2) | ((v >> 2) & 1);
}

std::string vga_parameters(int vga, bool background, ColourDepth depth) {
  return host::colour_parameters(host::CellColour::direct(pc::vga_colours[static_cast<std::size_t>(vga)]),
                                 background, depth);
}

TEST(Colours, DirectColourIsTheVgaPaletteExactly) {
  for (int i = 0; i < 16; ++i) {
    const Rgb rgb = from_hex(vga_hex[i]);
    EXPECT_EQ(pc::vga_colours[static_cast<std::size_t>(i)], rgb) << i;
    const std::string triple =
        std::to_string(rgb.red) + ";" + std::to_string(rgb.green) + ";" + std::to_string(rgb.blue);
    EXPECT_EQ(vga_parameters(i, false, ColourDepth::direct), "38;2;" + triple) << i;
    EXPECT_EQ(vga_parameters(i, true, ColourDepth::direct), "48;2;" + triple) << i;
  }
}

TEST(Colours, PaletteOf256MatchesXterm) {
  for (int i = 16; i < 256; ++i) EXPECT_EQ(host::xterm_palette_colour(i), palette(i)) << i;
  EXPECT_EQ(host::xterm_palette_colour(196), (Rgb{0xFF, 0x00, 0x00}));
  EXPECT_EQ(host::xterm_palette_colour(67), (Rgb{0x5F, 0x87, 0xAF}));
  EXPECT_EQ(host::xterm_palette_colour(255), (Rgb{0xEE, 0xEE, 0xEE}));
}

TEST(Colours, Nearest256IsAsNearAsTheFormulaFinds) {
  // Every step of 17 hits 55h and AAh, the VGA's levels.
  for (int r = 0; r < 256; r += 17)
    for (int g = 0; g < 256; g += 17)
      for (int b = 0; b < 256; b += 17) {
        const Rgb c{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b)};
        const int found = host::nearest_256(c);
        ASSERT_GE(found, 16);
        ASSERT_EQ(distance(c, palette(found)), distance(c, palette(nearest_256_by_formula(c))))
            << r << ' ' << g << ' ' << b;
      }
}

TEST(Colours, TheVgaColoursIn256) {
  // By hand from the palette: AAAAAA is nearer grey 168 than cube 175, 555555 nearer grey 88 than 95.
  constexpr int expected[16] = {16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231};
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(host::nearest_256(from_hex(vga_hex[i])), expected[i]) << i;
    EXPECT_EQ(vga_parameters(i, false, ColourDepth::indexed_256), "38;5;" + std::to_string(expected[i]));
    EXPECT_EQ(vga_parameters(i, true, ColourDepth::indexed_256), "48;5;" + std::to_string(expected[i]));
  }
}

TEST(Colours, TheVgaColoursIn16) {
  for (int i = 0; i < 16; ++i) {
    const int ansi = ansi_of_vga(i);
    EXPECT_EQ(host::nearest_16(from_hex(vga_hex[i])), ansi) << i;
    const int foreground = (ansi < 8 ? 30 : 90) + ansi % 8;
    EXPECT_EQ(vga_parameters(i, false, ColourDepth::indexed_16), std::to_string(foreground)) << i;
    EXPECT_EQ(vga_parameters(i, true, ColourDepth::indexed_16), std::to_string(foreground + 10)) << i;
  }
  // Off the palette: the nearest by distance.
  EXPECT_EQ(host::nearest_16({250, 10, 10}), 1);    // nearer AA0000 than FF5555
  EXPECT_EQ(host::nearest_16({250, 90, 90}), 9);    // FF5555
  EXPECT_EQ(host::nearest_16({120, 120, 120}), 8);  // 555555 (distance 3 x 35^2) before AAAAAA (3 x 50^2)
}

struct DepthCase {
  const char* colorterm;
  bool rgb_flag;
  int colours;
  ColourDepth expected;
};

TEST(Colours, DepthFromTheEnvironmentAndTerminfo) {
  const DepthCase cases[] = {
      {"truecolor", false, 8, ColourDepth::direct},
      {"24bit", false, 256, ColourDepth::direct},
      {"", true, 256, ColourDepth::direct},
      {"", false, 256, ColourDepth::indexed_256},
      {"", false, 0x1000000, ColourDepth::indexed_256},
      {"", false, 88, ColourDepth::indexed_16},
      {"", false, 8, ColourDepth::indexed_16},
      {"", false, -1, ColourDepth::indexed_16},
      {"yes", false, 16, ColourDepth::indexed_16},
  };
  for (const auto& c : cases)
    EXPECT_EQ(host::choose_colour_depth(c.colorterm, c.rgb_flag, c.colours), c.expected)
        << c.colorterm << ' ' << c.rgb_flag << ' ' << c.colours;
}

TEST(Colours, TheAnswerShowsDirectColourOnlyWithTheProbesValues) {
  // DECRQSS answers for SGR after SGR 48;2;1;2;3, as terminals word them (xterm 379 answers the first).
  const std::pair<const char*, bool> cases[] = {
      {"0;48:2::1:2:3m", true},      {"48:2:1:2:3m", true},  {"48:2:0:1:2:3m", true}, {"0;48;2;1;2;3m", true},
      {"0;48:5:16m", false},         {"0;48;5;16m", false},  {"0m", false},           {"48:2::1:2:4m", false},
      {"0;38:2::1:2:3m", false},     {"48:2::1:2:3", false}, {"48;2;1;2m", false},    {"", false},
      {"48:2::1:2:3:4:5:6m", false}, {";;;m", false},        {"48;2m", false},
  };
  for (const auto& [body, direct] : cases)
    EXPECT_EQ(host::shows_direct_colour(body, 1, 2, 3), direct) << body;
}

TEST(Colours, TheAnswerIsTakenOutOfTheInputWhereverTheReadsSplitIt) {
  const std::string input = std::string("a\x1bP1$r0;48:2::1:2:3m\x1b\\") + "\x1b[?62c" + "b";
  for (std::size_t split = 0; split <= input.size(); ++split) {
    host::StatusReplyFilter filter;
    filter.expect();
    std::string passed = filter.feed(std::string_view(input).substr(0, split));
    passed += filter.feed(std::string_view(input).substr(split));
    EXPECT_EQ(passed, "a\x1b[?62cb") << split;
    const std::vector<std::string> answers = filter.take_answers();
    ASSERT_EQ(answers.size(), 1u) << split;
    EXPECT_EQ(answers[0], "0;48:2::1:2:3m");
    EXPECT_FALSE(filter.holding());
  }
}

TEST(Colours, KeysPassTheAnswerFilterUnchanged) {
  // Alt-Shift-P is Esc P; a lone Esc waits for the timeout, then goes on as it came.
  host::StatusReplyFilter filter;
  filter.expect();
  EXPECT_EQ(filter.feed("\x1bPq\x1b[A"), "\x1bPq\x1b[A");
  EXPECT_EQ(filter.feed("\x1b"), "");
  EXPECT_TRUE(filter.holding());
  EXPECT_EQ(filter.release(), "\x1b");
  EXPECT_FALSE(filter.holding());
  filter.stop_expecting();
  EXPECT_EQ(filter.feed("\x1bP1$r"), "\x1bP1$r");  // no question out: nothing is an answer
  EXPECT_TRUE(filter.take_answers().empty());
}

TEST(Colours, AnAnswerThatNeverEndsIsHandedOnAsInput) {
  host::StatusReplyFilter filter;
  filter.expect();
  const std::string endless = "\x1bP1$r" + std::string(300, '7');
  std::string passed = filter.feed(endless);
  passed += filter.feed("x");
  EXPECT_EQ(passed, endless + "x");
  EXPECT_TRUE(filter.take_answers().empty());
}

}  // namespace
