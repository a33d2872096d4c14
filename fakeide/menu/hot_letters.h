// Hot letters: a typed character picks the first item, in list order, whose hot letter folds to the same
// upper-case byte. The fold sends some code page 866 letters to Latin capitals, so that a Latin key can
// reach a Cyrillic hot letter.
#pragma once

#include <array>
#include <cstdint>

#include "fakeide/menu/menu.h"

namespace fakeide::menu {

struct FoldPair {
  std::uint8_t from = 0;
  std::uint8_t to = 0;
};

// Bytes 81h to A7h; every byte outside this range and a-z folds to itself.
inline constexpr std::array<FoldPair, 39> hot_letter_fold = {{
    {0x81, 0x9A}, {0x82, 0x90}, {0x83, 0x41}, {0x84, 0x8E}, {0x85, 0x41}, {0x86, 0x8F}, {0x87, 0x80},
    {0x88, 0x45}, {0x89, 0x45}, {0x8A, 0x45}, {0x8B, 0x49}, {0x8C, 0x49}, {0x8D, 0x49}, {0x8E, 0x8E},
    {0x8F, 0x8F}, {0x90, 0x90}, {0x91, 0x92}, {0x92, 0x92}, {0x93, 0x4F}, {0x94, 0x99}, {0x95, 0x4F},
    {0x96, 0x55}, {0x97, 0x55}, {0x98, 0x59}, {0x99, 0x99}, {0x9A, 0x9A}, {0x9B, 0x9B}, {0x9C, 0x9C},
    {0x9D, 0x9D}, {0x9E, 0x9E}, {0x9F, 0x9F}, {0xA0, 0x41}, {0xA1, 0x49}, {0xA2, 0x4F}, {0xA3, 0x55},
    {0xA4, 0xA5}, {0xA5, 0xA5}, {0xA6, 0x41}, {0xA7, 0x4F},
}};

static_assert([] {
  for (std::size_t i = 0; i < hot_letter_fold.size(); ++i)
    if (hot_letter_fold[i].from != 0x81 + i) return false;
  return true;
}());

constexpr std::uint8_t fold_hot_letter(std::uint8_t c) {
  if (c >= 'a' && c <= 'z') return static_cast<std::uint8_t>(c - 0x20);
  if (c >= hot_letter_fold.front().from && c <= hot_letter_fold.back().from)
    return hot_letter_fold[c - hot_letter_fold.front().from].to;
  return c;
}

// The item of `sub` that the typed character picks, or none; only characters 20h to 7Fh pick anything.
Item* find_hot_item(const SubMenu& sub, std::uint8_t typed);

}  // namespace fakeide::menu
