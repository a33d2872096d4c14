// The menu keys that fakeide's tree gives its items and that the shell runs a gag for. Every other key
// of the tree (0, the bar's 1 to 7, the numbered lines 8 to 40) only numbers an item and runs nothing.
#pragma once

#include <cstdint>

namespace fakeide::menu_keys {

inline constexpr std::int32_t edit = 22;  // Edit › "Редактирование"; the dictionary's last line
inline constexpr std::int32_t ascii = 33;        // Compile › "     Нет!     "; the recipe's line 11
inline constexpr std::int32_t set_path = 41;     // Options › "Set PATH"
inline constexpr std::int32_t screen_runs = 44;  // Run › "Наверное, Я"
inline constexpr std::int32_t user_runs = 45;    // Run › "Наверное, Вы"

// Break/watch: the chime patterns 1 to 4.
inline constexpr std::int32_t watch_chime = 55;  // the seven watches, " свои" and " твои"
inline constexpr std::int32_t big_ben = 56;
inline constexpr std::int32_t moscow_chimes = 57;
inline constexpr std::int32_t small_ben = 58;

// Compile › "     Да !     ": targets 1 (" EXE-файл") to 10 (" PC/AT-файл").
inline constexpr std::int32_t first_compile_target = 80;
inline constexpr std::int32_t last_compile_target = 89;
constexpr std::int32_t compile_target(int target) {
  return first_compile_target + target - 1;
}
constexpr int target_of_compile_key(std::int32_t key) {
  return key - first_compile_target + 1;
}

}  // namespace fakeide::menu_keys
