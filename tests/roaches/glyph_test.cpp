// The patterns loaded with the cockroaches: the ordinary codes keep their usual look, and a terminal
// that cannot load a font shows the cockroach through the stand-in characters.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/common/font_file.h"
#include "pc/cp866.h"
#include "roaches/glyph_table.h"
#include "roaches/tick_routine.h"
#include "tests/roaches/roach_rig.h"

namespace {

using roach_rig::arriving_at;
using roach_rig::Rig;
using roach_rig::state_before;

constexpr std::uint8_t ordinary_codes[] = {0x07, 0x08, 0x09, 0x0A, 0x0E, 0x0F, 0x10, 0x11,
                                           0x12, 0x18, 0x19, 0x1A, 0x1B, 0xFA, 0xFB};

const roaches::Glyph& glyph_of(std::uint8_t code) {
  for (const auto& glyph : roaches::glyphs)
    if (glyph.code == code) return glyph;
  throw std::logic_error("no glyph");
}

struct Pixel {
  int x, y;
};

std::vector<Pixel> lit(std::span<const std::uint8_t, 16> pattern) {
  std::vector<Pixel> pixels;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x)
      if (pattern[static_cast<std::size_t>(y)] & (0x80 >> x)) pixels.push_back({x, y});
  return pixels;
}

// How far apart two drawings are: the mean squared distance from each lit pixel of one to the nearest
// lit pixel of the other, both ways (a chamfer distance). Unlike a count of differing pixels it does not
// call two small shapes alike just because both leave most of the cell blank.
double distance(const roaches::Pattern& ours, std::span<const std::uint8_t, 16> theirs) {
  const auto a = lit(ours), b = lit(theirs);
  if (a.empty() || b.empty()) return a.size() == b.size() ? 0 : 1e9;
  auto one_way = [](const std::vector<Pixel>& from, const std::vector<Pixel>& to) {
    double sum = 0;
    for (const Pixel& p : from) {
      int nearest = 1 << 20;
      for (const Pixel& q : to)
        nearest = std::min(nearest, (p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y));
      sum += nearest;
    }
    return sum / static_cast<double>(from.size());
  };
  return one_way(a, b) + one_way(b, a);
}

TEST(GlyphTable, OrdinaryCodesLookLikeTheVgaFontsOwnShapes) {
  std::string error;
  const auto vga = host::load_font_file("", error);
  ASSERT_TRUE(vga) << error;
  // Each of our shapes is nearer to the font's shape of its own code than to that of any other of them.
  for (std::uint8_t code : ordinary_codes) {
    const roaches::Pattern& ours = glyph_of(code).pattern;
    const double own = distance(ours, vga->glyph(code));
    for (std::uint8_t other : ordinary_codes) {
      if (other == code) continue;
      EXPECT_LT(own, distance(ours, vga->glyph(other))) << int(code) << " vs " << int(other);
    }
  }
}

TEST(GlyphTable, OrdinaryCodesStandInAsThemselves) {
  for (std::uint8_t code : ordinary_codes)
    EXPECT_EQ(glyph_of(code).stand_in, pc::cp866_unicode[code]) << int(code);
}

// The 3 x 3 block as a terminal without a font shows it: each cell's stand-in, or the cell's own
// character where nothing was drawn.
std::string shown(const pc::Machine& machine, int column, int row) {
  std::string text;
  for (int y = row - 1; y <= row + 1; ++y) {
    for (int x = column - 1; x <= column + 1; ++x) {
      const std::uint8_t code = machine.screen.cell(x, y).character;
      pc::append_utf8(text,
                      machine.font.user_loaded[code] ? machine.font.stand_in[code] : pc::cp866_unicode[code]);
    }
    text += '\n';
  }
  return text;
}

TEST(GlyphTable, StandInsDrawACockroachWithBentAntennaeWhenTheyTwitch) {
  struct Look {
    int step_y;
    const char* still;
    const char* twitched;
  };
  const Look looks[] = {
      {-1, "▕ ▏\n╰▄╯\n╭█╮\n", "╲ ╱\n╰▄╯\n╭█╮\n"},
      {1, "╰█╯\n╭▀╮\n▕ ▏\n", "╰█╯\n╭▀╮\n╱ ╲\n"},
  };
  for (const Look& look : looks) {
    Rig rig;
    rig.install_one(arriving_at(40, 12, look.step_y));
    roaches::load_glyphs(rig.machine);
    rig.tick();
    EXPECT_EQ(shown(rig.machine, 40, 12), look.still);
    rig.resident->random_state = state_before(0);  // both antennae twitch
    rig.tick();
    EXPECT_EQ(shown(rig.machine, 40, 12), look.twitched);
  }
}

}  // namespace
