// The constant tables of the cockroach: how much of its 3 x 3 block lies on the screen for each place
// of its centre, where each cell of the block lies, and what is drawn there facing up or down.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace roaches {

inline constexpr int first_column = -2;
inline constexpr int last_column = 81;
inline constexpr int first_row = -2;
inline constexpr int last_row = 26;

// The class of a centre coordinate says which of the block's three columns (or rows) are on the screen:
// 0 none (the cockroach is not drawn), 1 only the right (bottom) one, 2 all but the left (top) one,
// 3 all, 4 all but the right (bottom) one, 5 only the left (top) one.
struct ClassRange {
  int first = 0;
  int last = 0;
  std::uint8_t coordinate_class = 0;
};

namespace detail {
template <std::size_t Size, std::size_t Ranges>
constexpr std::array<std::uint8_t, Size> classes_of(int first, const std::array<ClassRange, Ranges>& ranges) {
  std::array<std::uint8_t, Size> classes{};
  for (const ClassRange& range : ranges)
    for (int coordinate = range.first; coordinate <= range.last; ++coordinate)
      classes[static_cast<std::size_t>(coordinate - first)] = range.coordinate_class;
  return classes;
}
}  // namespace detail

// The coordinates of each class, as ranges.
inline constexpr std::array<ClassRange, 7> column_ranges = {{
    {-2, -2, 0},
    {-1, -1, 1},
    {0, 0, 2},
    {1, 78, 3},
    {79, 79, 4},
    {80, 80, 5},
    {81, 81, 0},
}};
inline constexpr std::array<ClassRange, 7> row_ranges = {{
    {-2, -2, 0},
    {-1, -1, 1},
    {0, 0, 2},
    {1, 23, 3},
    {24, 24, 4},
    {25, 25, 5},
    {26, 26, 0},
}};

// Indexed by column + 2 and row + 2.
inline constexpr auto column_class =
    detail::classes_of<last_column - first_column + 1>(first_column, column_ranges);
inline constexpr auto row_class = detail::classes_of<last_row - first_row + 1>(first_row, row_ranges);

// A cell word of the cockroach: its character in brown on black (attribute 06h); 0 leaves the cell alone.
constexpr std::uint16_t brown(std::uint8_t character) {
  return static_cast<std::uint16_t>(0x0600 | character);
}

// The nine cells of the block, indices -4 ... 4 from the top left, row by row.
struct BlockCell {
  std::int16_t cell_offset = 0;  // cells from the centre
  std::uint16_t sprite_up = 0;
  std::uint16_t sprite_down = 0;
};

inline constexpr int first_block_index = -4;

inline constexpr std::array<BlockCell, 9> block_cells = {{
    {-81, brown(0x1D), brown(0x15)},  // -4 top left: left antenna / hind leg
    {-80, 0, brown(0x16)},            // -3 top middle: nothing / body
    {-79, brown(0x0D), brown(0x17)},  // -2 top right: right antenna / hind leg
    {-1, brown(0x01), brown(0x0B)},   // -1 middle left: front leg
    {0, brown(0x02), brown(0x13)},    //  0 centre: head
    {+1, brown(0x03), brown(0x14)},   //  1 middle right: front leg
    {+79, brown(0x04), brown(0xFC)},  //  2 bottom left: hind leg / left antenna
    {+80, brown(0x05), 0},            //  3 bottom middle: body / nothing
    {+81, brown(0x06), brown(0xF8)},  //  4 bottom right: hind leg / right antenna
}};

constexpr const BlockCell& block_cell(int index) {
  return block_cells[static_cast<std::size_t>(index - first_block_index)];
}

// The block indices whose cells are on the screen, bottom row first, each row from left to right.
struct VisibleCells {
  std::uint8_t count = 0;
  std::array<std::int8_t, 9> indices{};
  constexpr std::span<const std::int8_t> list() const { return {indices.data(), count}; }
};

// Indexed by [column class - 1][row class - 1].
inline constexpr std::array<std::array<VisibleCells, 5>, 5> visible_cells = {{
    {{
        {1, {4}},         // (1, 1)
        {2, {4, 1}},      // (1, 2)
        {3, {4, 1, -2}},  // (1, 3)
        {2, {1, -2}},     // (1, 4)
        {1, {-2}},        // (1, 5)
    }},
    {{
        {2, {3, 4}},                // (2, 1)
        {4, {3, 4, 0, 1}},          // (2, 2)
        {6, {3, 4, 0, 1, -3, -2}},  // (2, 3)
        {4, {0, 1, -3, -2}},        // (2, 4)
        {2, {-3, -2}},              // (2, 5)
    }},
    {{
        {3, {2, 3, 4}},                        // (3, 1)
        {6, {2, 3, 4, -1, 0, 1}},              // (3, 2)
        {9, {2, 3, 4, -1, 0, 1, -4, -3, -2}},  // (3, 3)
        {6, {-1, 0, 1, -4, -3, -2}},           // (3, 4)
        {3, {-4, -3, -2}},                     // (3, 5)
    }},
    {{
        {2, {2, 3}},                 // (4, 1)
        {4, {2, 3, -1, 0}},          // (4, 2)
        {6, {2, 3, -1, 0, -4, -3}},  // (4, 3)
        {4, {-1, 0, -4, -3}},        // (4, 4)
        {2, {-4, -3}},               // (4, 5)
    }},
    {{
        {1, {2}},          // (5, 1)
        {2, {2, -1}},      // (5, 2)
        {3, {2, -1, -4}},  // (5, 3)
        {2, {-1, -4}},     // (5, 4)
        {1, {-4}},         // (5, 5)
    }},
}};

}  // namespace roaches
