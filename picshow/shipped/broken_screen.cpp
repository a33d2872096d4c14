#include "picshow/shipped/broken_screen.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace picshow {

namespace {

// The 16 standard colours by name.
constexpr std::uint8_t black = 0;
constexpr std::uint8_t blue = 1;
constexpr std::uint8_t green = 2;
constexpr std::uint8_t cyan = 3;
constexpr std::uint8_t red = 4;
constexpr std::uint8_t magenta = 5;
constexpr std::uint8_t dark_yellow = 6;
constexpr std::uint8_t light_grey = 7;
constexpr std::uint8_t dark_grey = 8;
constexpr std::uint8_t bright_blue = 9;
constexpr std::uint8_t bright_green = 10;
constexpr std::uint8_t bright_cyan = 11;
constexpr std::uint8_t bright_red = 12;
constexpr std::uint8_t bright_magenta = 13;
constexpr std::uint8_t yellow = 14;
constexpr std::uint8_t white = 15;

constexpr int width = broken_screen_width;
constexpr int height = broken_screen_height;

// A generator of our own rather than a library distribution, whose numbers may differ between
// standard libraries: the picture must not change with the compiler.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint32_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return static_cast<std::uint32_t>(state_ >> 11);
  }
  // A number in [low, high).
  double between(double low, double high) { return low + (high - low) * (next() % 1'000'000) / 1'000'000.0; }
  int below(int bound) { return static_cast<int>(next() % static_cast<std::uint32_t>(bound)); }
  bool chance(double probability) { return between(0, 1) < probability; }

 private:
  std::uint64_t state_;
};

struct Point {
  double x = 0;
  double y = 0;
};

class Canvas {
 public:
  Canvas() : pixels_(std::size_t{width} * height, black) {}
  bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  std::uint8_t at(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * width + x]; }
  void set(int x, int y, std::uint8_t colour) {
    if (inside(x, y)) pixels_[static_cast<std::size_t>(y) * width + x] = colour;
  }
  void fill(int left, int top, int right, int bottom, std::uint8_t colour) {
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) set(x, y, colour);
  }
  // A raised or sunken box edge, as the window systems of the time drew their controls.
  void bevel(int left, int top, int right, int bottom, std::uint8_t light, std::uint8_t shadow) {
    fill(left, top, right, top + 1, light);
    fill(left, top, left + 1, bottom, light);
    fill(left, bottom - 1, right, bottom, shadow);
    fill(right - 1, top, right, bottom, shadow);
  }
  // Bresenham's line, so that a closed chain of lines has no 4-connected gap for a fill to leak through.
  void line(Point from, Point to, std::uint8_t colour) {
    int x0 = static_cast<int>(std::lround(from.x));
    int y0 = static_cast<int>(std::lround(from.y));
    const int x1 = static_cast<int>(std::lround(to.x));
    const int y1 = static_cast<int>(std::lround(to.y));
    const int dx = std::abs(x1 - x0);
    const int dy = -std::abs(y1 - y0);
    const int step_x = x0 < x1 ? 1 : -1;
    const int step_y = y0 < y1 ? 1 : -1;
    int error = dx + dy;
    while (true) {
      set(x0, y0, colour);
      if (x0 == x1 && y0 == y1) return;
      const int twice = 2 * error;
      if (twice >= dy) error += dy, x0 += step_x;
      if (twice <= dx) error += dx, y0 += step_y;
    }
  }
  std::vector<std::uint8_t>& pixels() { return pixels_; }

 private:
  std::vector<std::uint8_t> pixels_;
};

// Words as short bars, since the picture carries no font.
void draw_text_line(Canvas& canvas, Random& random, int left, int right, int y, std::uint8_t colour) {
  int x = left;
  while (true) {
    const int word = 6 + random.below(34);
    if (x + word > right) return;
    canvas.fill(x, y, x + word, y + 6, colour);
    x += word + 5;
  }
}

// A line of program text as an editor colours it: keywords, names, strings and comments.
void draw_code_line(Canvas& canvas, Random& random, int left, int right, int y) {
  constexpr std::uint8_t inks[] = {black, black, black, black, black, black, blue, magenta, dark_yellow};
  if (random.chance(0.15)) return draw_text_line(canvas, random, left, right, y, green);  // a comment
  int x = left;
  for (int word = 0;; ++word) {
    const int length = 6 + random.below(30);
    if (x + length > right) return;
    canvas.fill(x, y, x + length, y + 6,
                word == 0 && random.chance(0.4) ? bright_blue : inks[random.below(9)]);
    x += length + 5;
  }
}

struct Window {
  int left, top, right, bottom;
  bool active;
};

void draw_window_frame(Canvas& canvas, Random& random, const Window& window) {
  canvas.fill(window.left, window.top, window.right, window.bottom, light_grey);
  canvas.bevel(window.left, window.top, window.right, window.bottom, white, black);
  canvas.fill(window.left + 4, window.top + 4, window.right - 4, window.top + 22,
              window.active ? blue : dark_grey);
  // The close box at the left, the size boxes at the right, the title's words in the middle.
  canvas.fill(window.left + 4, window.top + 4, window.left + 22, window.top + 22, light_grey);
  canvas.fill(window.left + 8, window.top + 12, window.left + 18, window.top + 14, black);
  for (int box = 1; box <= 2; ++box) {
    const int box_left = window.right - 4 - box * 18;
    canvas.fill(box_left, window.top + 4, box_left + 18, window.top + 22, light_grey);
    canvas.bevel(box_left, window.top + 4, box_left + 18, window.top + 22, white, dark_grey);
  }
  const int middle = (window.left + window.right) / 2;
  draw_text_line(canvas, random, middle - 60, middle + 60, window.top + 10, white);
}

void draw_editor(Canvas& canvas, Random& random, const Window& window) {
  draw_window_frame(canvas, random, window);
  const int menu_top = window.top + 22;
  canvas.fill(window.left + 4, menu_top, window.right - 4, menu_top + 18, white);
  for (int item = 0, x = window.left + 12; item < 6; ++item) {
    const int word = 22 + random.below(18);
    canvas.fill(x, menu_top + 6, x + word, menu_top + 12, black);
    canvas.fill(x, menu_top + 13, x + 4, menu_top + 14, black);  // the item's underlined letter
    x += word + 16;
  }
  const int client_top = menu_top + 19;
  canvas.fill(window.left + 4, client_top, window.right - 20, window.bottom - 4, white);
  // The scroll bar with its thumb.
  canvas.fill(window.right - 20, client_top, window.right - 4, window.bottom - 4, light_grey);
  canvas.bevel(window.right - 19, client_top + 40, window.right - 5, client_top + 60, white, dark_grey);
  int indent = 0;
  for (int y = client_top + 8, line = 0; y + 8 < window.bottom - 6; y += 13, ++line) {
    if (random.chance(0.12)) continue;  // a blank line between paragraphs
    indent = random.chance(0.3) ? 24 * random.below(3) : indent;
    const bool selected = line >= 9 && line <= 11;
    if (selected) canvas.fill(window.left + 8, y - 3, window.right - 24, y + 10, blue);
    const int line_left = window.left + 12 + indent;
    const int line_right = window.right - 30 - random.below(120);
    if (selected)
      draw_text_line(canvas, random, line_left, line_right, y, white);
    else
      draw_code_line(canvas, random, line_left, line_right, y);
  }
}

void draw_dialog(Canvas& canvas, Random& random, const Window& window) {
  draw_window_frame(canvas, random, window);
  const int top = window.top + 30;
  // A stop sign and the dialog's message beside it.
  for (int y = -14; y <= 14; ++y)
    for (int x = -14; x <= 14; ++x)
      if (x * x + y * y <= 196)
        canvas.set(window.left + 32 + x, top + 24 + y, x * x + y * y <= 100 ? bright_red : red);
  canvas.fill(window.left + 24, top + 22, window.left + 41, top + 27, white);
  for (int line = 0; line < 3; ++line)
    draw_text_line(canvas, random, window.left + 58, window.right - 16, top + 10 + line * 13, black);
  // Two buttons, the default one with a thicker edge.
  for (int button = 0; button < 2; ++button) {
    const int left = window.left + 40 + button * 100;
    const int bottom = window.bottom - 14;
    canvas.fill(left, bottom - 24, left + 80, bottom, light_grey);
    canvas.bevel(left, bottom - 24, left + 80, bottom, white, dark_grey);
    if (button == 0) canvas.bevel(left - 1, bottom - 25, left + 81, bottom + 1, black, black);
    canvas.fill(left + 26, bottom - 15, left + 54, bottom - 9, black);
  }
}

void draw_icons(Canvas& canvas, Random& random) {
  constexpr std::uint8_t icon_colours[] = {yellow, bright_green, red, bright_cyan, bright_magenta, green};
  for (int icon = 0; icon < 6; ++icon) {
    const int left = 28 + icon * 76;
    const int top = 412;
    canvas.fill(left, top, left + 32, top + 32, icon_colours[icon]);
    canvas.bevel(left, top, left + 32, top + 32, white, black);
    canvas.fill(left + 6, top + 8, left + 26, top + 10, black);
    canvas.fill(left + 6, top + 16, left + 20, top + 18, black);
    const int label = 20 + random.below(24);
    canvas.fill(left + 16 - label / 2, top + 40, left + 16 + label / 2, top + 46, white);
  }
}

void draw_desktop(Canvas& canvas, Random& random) {
  canvas.fill(0, 0, width, height, cyan);
  draw_icons(canvas, random);
  draw_editor(canvas, random, {24, 18, 548, 392, false});
  draw_dialog(canvas, random, {318, 196, 614, 344, true});
}

// A crack as the points it runs through, from where it starts.
using Crack = std::vector<Point>;

void grow_crack(Random& random, Point start, double angle, double length, int depth,
                std::vector<Crack>& cracks) {
  Crack crack{start};
  Point at = start;
  for (double run = 0; run < length;) {
    const double step = random.between(5, 13);
    angle += random.between(-0.14, 0.14);
    at = {at.x + step * std::cos(angle), at.y + step * std::sin(angle)};
    crack.push_back(at);
    run += step;
    if (at.x < -20 || at.y < -20 || at.x > width + 20 || at.y > height + 20) break;
    if (depth < 2 && random.chance(0.045)) {
      const double side = random.chance(0.5) ? 1 : -1;
      // One draw at a time, in this order: a compiler may take a call's arguments in any order, and the
      // picture must be the same whichever built it.
      const double branch_length = random.between(30, 220) / (depth + 1);
      const double branch_angle = angle + side * random.between(0.35, 0.8);
      grow_crack(random, at, branch_angle, branch_length, depth + 1, cracks);
    }
  }
  cracks.push_back(crack);
}

double distance(Point a, Point b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}

// The point of `crack` nearest to `radius` from the impact.
Point point_at_radius(const Crack& crack, Point impact, double radius) {
  return *std::min_element(crack.begin(), crack.end(), [&](Point a, Point b) {
    return std::abs(distance(a, impact) - radius) < std::abs(distance(b, impact) - radius);
  });
}

// The glass darkened where a shard has come loose: each colour turns to its dim form.
std::uint8_t dimmed(std::uint8_t colour) {
  if (colour == white) return light_grey;
  if (colour == light_grey) return dark_grey;
  if (colour > dark_grey) return static_cast<std::uint8_t>(colour - 8);
  return black;
}

enum class ShardLook { dark, shifted, glare };

// Fills the region around `seed` that the crack mask closes, if it is closed and small; false otherwise.
bool mark_shard(const std::vector<bool>& cracked, Point seed, std::vector<int>& region) {
  constexpr std::size_t largest_shard = 3500;
  const int seed_x = static_cast<int>(seed.x);
  const int seed_y = static_cast<int>(seed.y);
  if (seed_x < 0 || seed_y < 0 || seed_x >= width || seed_y >= height) return false;
  std::vector<bool> seen(cracked.size(), false);
  std::vector<int> pending{seed_y * width + seed_x};
  region.clear();
  while (!pending.empty()) {
    const int index = pending.back();
    pending.pop_back();
    if (seen[index] || cracked[index]) continue;
    seen[index] = true;
    region.push_back(index);
    if (region.size() > largest_shard) return false;
    const int x = index % width;
    const int y = index / width;
    if (x > 0) pending.push_back(index - 1);
    if (x + 1 < width) pending.push_back(index + 1);
    if (y > 0) pending.push_back(index - width);
    if (y + 1 < height) pending.push_back(index + width);
  }
  return !region.empty();
}

void draw_damage(Canvas& canvas, Random& random) {
  const Point impact{446, 226};
  constexpr int radial_cracks = 19;
  std::vector<Crack> radials;
  std::vector<Crack> branches;
  for (int i = 0; i < radial_cracks; ++i) {
    const double angle = 2 * std::numbers::pi * (i + random.between(-0.3, 0.3)) / radial_cracks;
    std::vector<Crack> grown;
    grow_crack(random, impact, angle, random.between(160, 900), 0, grown);
    // grow_crack appends the branches first and the crack it was asked for last.
    radials.push_back(grown.back());
    branches.insert(branches.end(), grown.begin(), grown.end() - 1);
  }
  // The web: rings of short cracks from each radial crack to the next, denser near the impact.
  std::vector<Crack> rings;
  for (const double radius : {14.0, 30.0, 52.0, 80.0, 118.0, 170.0}) {
    const double keep = radius < 60 ? 0.95 : radius < 100 ? 0.7 : 0.4;
    for (int i = 0; i < radial_cracks; ++i) {
      if (!random.chance(keep)) continue;
      const Point from = point_at_radius(radials[i], impact, radius * random.between(0.85, 1.15));
      const Point to =
          point_at_radius(radials[(i + 1) % radial_cracks], impact, radius * random.between(0.85, 1.15));
      const Point middle{(from.x + to.x) / 2 + random.between(-4, 4),
                         (from.y + to.y) / 2 + random.between(-4, 4)};
      rings.push_back({from, middle, to});
    }
  }

  std::vector<bool> cracked(std::size_t{width} * height, false);
  Canvas mask;
  const auto all_cracks = {&radials, &branches, &rings};
  for (const auto* cracks : all_cracks)
    for (const Crack& crack : *cracks)
      for (std::size_t i = 1; i < crack.size(); ++i) mask.line(crack[i - 1], crack[i], white);
  for (std::size_t i = 0; i < cracked.size(); ++i) cracked[i] = mask.pixels()[i] == white;

  // Shards between the web's lines: some dim, some shifted out of line, some catching the light.
  const std::vector<std::uint8_t> before = canvas.pixels();
  std::vector<int> region;
  for (int i = 0; i < 60; ++i) {
    const double angle = random.between(0, 2 * std::numbers::pi);
    const double radius = random.between(10, 150);
    if (!mark_shard(cracked, {impact.x + radius * std::cos(angle), impact.y + radius * std::sin(angle)},
                    region))
      continue;
    const auto look = static_cast<ShardLook>(random.below(3));
    const int shift_x = random.below(5) - 2;
    const int shift_y = random.below(5) - 2;
    for (const int index : region) {
      const int x = index % width;
      const int y = index / width;
      if (look == ShardLook::dark) {
        canvas.set(x, y, dimmed(before[index]));
      } else if (look == ShardLook::shifted) {
        const int from_x = std::clamp(x + shift_x * 2, 0, width - 1);
        const int from_y = std::clamp(y + shift_y * 2, 0, height - 1);
        canvas.set(x, y, before[static_cast<std::size_t>(from_y) * width + from_x]);
      } else if ((x + y) % 6 == 0) {
        canvas.set(x, y, white);
      }
    }
  }

  // The cracks themselves: a bright edge that catches the light and a dark one in its shadow.
  for (const auto* cracks : all_cracks)
    for (const Crack& crack : *cracks)
      for (std::size_t i = 1; i < crack.size(); ++i) {
        const bool near = distance(crack[i], impact) < 70;
        canvas.line({crack[i - 1].x + 1, crack[i - 1].y + 1}, {crack[i].x + 1, crack[i].y + 1},
                    near ? black : dark_grey);
        canvas.line(crack[i - 1], crack[i], white);
        if (near) canvas.line({crack[i - 1].x - 1, crack[i - 1].y}, {crack[i].x - 1, crack[i].y}, light_grey);
      }

  // The point of impact: glass crushed to grains, nearest-seed cells with dark seams between them.
  std::vector<Point> grains;
  std::vector<std::uint8_t> grain_colours;
  constexpr std::uint8_t crushed[] = {white, white, light_grey, light_grey, dark_grey, black};
  for (int i = 0; i < 70; ++i) {
    const double angle = random.between(0, 2 * std::numbers::pi);
    const double radius = 22 * std::sqrt(random.between(0, 1));
    grains.push_back({impact.x + radius * std::cos(angle), impact.y + radius * std::sin(angle)});
    grain_colours.push_back(crushed[random.below(6)]);
  }
  for (int y = -26; y <= 26; ++y)
    for (int x = -26; x <= 26; ++x) {
      const double reach = std::hypot(x, y);
      if (reach > 24 + random.between(-3, 3)) continue;
      const Point at{impact.x + x, impact.y + y};
      double nearest = 1e9;
      double second = 1e9;
      std::size_t nearest_grain = 0;
      for (std::size_t g = 0; g < grains.size(); ++g) {
        const double d = distance(at, grains[g]);
        if (d < nearest)
          second = nearest, nearest = d, nearest_grain = g;
        else if (d < second)
          second = d;
      }
      const int px = static_cast<int>(at.x);
      const int py = static_cast<int>(at.y);
      canvas.set(px, py, second - nearest < 1.0 ? black : grain_colours[nearest_grain]);
    }
}

}  // namespace

Picture draw_broken_screen() {
  Canvas canvas;
  Random random(0x5EED'B40C'E5C4'EE17);
  draw_desktop(canvas, random);
  draw_damage(canvas, random);
  return Picture{.width = width,
                 .height = height,
                 .planes = 4,
                 .palette = standard_palette(),
                 .pixels = std::move(canvas.pixels())};
}

}  // namespace picshow
