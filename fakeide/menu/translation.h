// What a menu command does, by the orientation of the current level: a table of rules, each a short list
// of (condition, action) tried in order. Commands without a row finish the call.
#pragma once

#include <array>
#include <cstdint>

#include "fakeide/menu/key_table.h"

namespace fakeide::menu {

enum class Action : std::uint8_t {
  nothing,
  previous,
  next,
  parent_previous,
  parent_next,
  first,
  last,
  select,
  back,
  finish,
  ask_help,
  pointer,
};

enum class When : std::uint8_t {
  always,
  has_sub,            // the current item opens a sub-menu
  parent_vertical,    // the level below the current one on the stack is vertical
  parent_horizontal,  // ... is horizontal; the bar has no parent and is neither
};

struct Choice {
  When when = When::always;
  Action action = Action::nothing;
};
using Rule = std::array<Choice, 3>;

struct Translation {
  Command command = Command::none;
  Rule vertical{};
  Rule horizontal{};
};

inline constexpr Rule always(Action action) {
  return {{{When::always, action}}};
}

inline constexpr std::array<Translation, 11> command_translation = {{
    {Command::up,
     always(Action::previous),
     {{{When::has_sub, Action::select}, {When::parent_vertical, Action::parent_previous}}}},
    {Command::down,
     always(Action::next),
     {{{When::has_sub, Action::select}, {When::parent_vertical, Action::parent_next}}}},
    {Command::left,
     {{{When::parent_horizontal, Action::parent_previous}, {When::has_sub, Action::select}}},
     always(Action::previous)},
    {Command::right,
     {{{When::parent_horizontal, Action::parent_next}, {When::has_sub, Action::select}}},
     always(Action::next)},
    {Command::escape, always(Action::back), always(Action::back)},
    {Command::enter, always(Action::select), always(Action::select)},
    {Command::help, always(Action::ask_help), always(Action::ask_help)},
    {Command::first_item, always(Action::first), always(Action::first)},
    {Command::last_item, always(Action::last), always(Action::last)},
    {Command::none, always(Action::nothing), always(Action::nothing)},
    {Command::pointer_select, always(Action::pointer), always(Action::pointer)},
}};

struct Situation {
  bool horizontal = false;
  bool has_sub = false;
  bool has_parent = false;
  bool parent_horizontal = false;
};

constexpr Action translate(Command command, const Situation& s) {
  for (const Translation& row : command_translation) {
    if (row.command != command) continue;
    for (const Choice& choice : s.horizontal ? row.horizontal : row.vertical) {
      const bool holds = choice.when == When::always || (choice.when == When::has_sub && s.has_sub) ||
                         (choice.when == When::parent_vertical && s.has_parent && !s.parent_horizontal) ||
                         (choice.when == When::parent_horizontal && s.has_parent && s.parent_horizontal);
      if (holds) return choice.action;
    }
    return Action::nothing;
  }
  return Action::finish;
}

}  // namespace fakeide::menu
