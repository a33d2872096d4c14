#include "roaches/tick_routine.h"

#include <algorithm>
#include <cassert>
#include <limits>
#include <span>

#include "pc/video_modes.h"
#include "roaches/glyph_table.h"
#include "roaches/random.h"
#include "roaches/tables.h"

namespace roaches {

namespace {

// Port 61h bit 1 drives the speaker cone directly; bit 0 (the gate of timer channel 2) is left alone.
constexpr std::uint8_t speaker_data = 0x02;

constexpr int screen_cells = pc::text_columns * pc::text_rows;

bool on_screen(int index) {
  return index >= 0 && index < screen_cells;
}

std::uint16_t cell_word(const pc::TextScreen& screen, int index) {
  assert(on_screen(index));
  const auto at = static_cast<std::size_t>(index) * 2;
  return static_cast<std::uint16_t>(screen.memory[at] | screen.memory[at + 1] << 8);
}

void set_cell_word(pc::TextScreen& screen, int index, std::uint16_t word) {
  assert(on_screen(index));
  const auto at = static_cast<std::size_t>(index) * 2;
  screen.memory[at] = static_cast<std::uint8_t>(word & 0xFF);
  screen.memory[at + 1] = static_cast<std::uint8_t>(word >> 8);
}

std::uint8_t character_at(const pc::TextScreen& screen, int index) {
  return static_cast<std::uint8_t>(cell_word(screen, index) & 0xFF);
}

// A down-facing cockroach gives up an antenna cell that something special already holds. Off the
// screen (only for a centre in the outermost ring, where both antennae are dropped anyway) nothing is
// read.
std::int16_t free_antenna_cell(const pc::TextScreen& screen, int index) {
  if (!on_screen(index) || is_special_char(character_at(screen, index))) return 0;
  return static_cast<std::int16_t>(index);
}

void twitch(pc::TextScreen& screen, std::int16_t antenna, bool chosen) {
  if (antenna == 0 || !chosen) return;
  const std::uint8_t character = character_at(screen, antenna);
  if (!is_special_char(character)) return;
  screen.memory[static_cast<std::size_t>(antenna) * 2] = static_cast<std::uint8_t>(character ^ 1);
}

void set_speaker_data(pc::Machine& machine, bool on) {
  const std::uint8_t port_b = machine.in(pc::Port::ppi_port_b);
  machine.out(pc::Port::ppi_port_b,
              static_cast<std::uint8_t>(on ? port_b | speaker_data : port_b & ~speaker_data));
}

// A new run after a pause: 4 ... 11 steps, inward from outside the screen, else a random direction
// that always has an up or down part.
void start_run(Resident& resident, Roach& roach) {
  const std::uint16_t s = next_random(resident);
  roach.run_steps = static_cast<std::int16_t>((s >> 13) + 4);
  if (roach.column < 0)
    roach.step_x = 1;
  else if (roach.column > pc::text_columns - 1)
    roach.step_x = -1;
  else
    roach.step_x = static_cast<std::int16_t>((static_cast<int>(s & 0x1FFF) - 4096) / 3072);
  if (roach.row < 0)
    roach.step_y = 1;
  else if (roach.row > pc::text_rows - 1)
    roach.step_y = -1;
  else
    do {
      roach.step_y = static_cast<std::int16_t>((static_cast<int>(next_random(resident)) - 32768) / 16384);
    } while (roach.step_y == 0);
}

// Which antennae of a pausing cockroach a random number twitches: each one tick in eight.
constexpr bool left_twitches(std::uint16_t random) {
  return (random & 0xE000) == 0;
}
constexpr bool right_twitches(std::uint16_t random) {
  return (random & 0x1C00) == 0;
}

void run_state_step(pc::Machine& machine, Resident& resident, Roach& roach) {
  if (roach.wait_ticks != 0) {
    roach.wait_ticks = wrap16(roach.wait_ticks - 1);
    if (roach.wait_ticks == 0) resident.glyphs_pending = true;
    return;
  }
  if (roach.run_steps != 0) {
    set_speaker_data(machine, true);
    step_roach(machine.screen, roach);
    roach.run_steps = wrap16(roach.run_steps - 1);
    if (roach.run_steps == 0)
      roach.pause_ticks = static_cast<std::int16_t>((next_random(resident) >> 11) + 40);
    return;
  }
  if (roach.pause_ticks != 0) {
    const std::uint16_t s = next_random(resident);
    twitch(machine.screen, roach.antenna_left, left_twitches(s));
    twitch(machine.screen, roach.antenna_right, right_twitches(s));
    roach.pause_ticks = wrap16(roach.pause_ticks - 1);
    if (roach.pause_ticks == 0) start_run(resident, roach);
  }
}

// How many of the next ticks are sure to change nothing that is seen or heard, so that the host may
// sleep through them and run them late: on each, every cockroach counts down a wait that does not end
// there, or pauses on with no twitch drawn for an antenna it has (whatever the cell holds then, which
// the foreground may change meanwhile). Drawn on a copy, from the random numbers the ticks will draw.
std::uint32_t quiet_ticks_ahead(const Resident& resident) {
  const auto& roaches = resident.roach_table;
  const bool any_moves = std::any_of(roaches.begin(), roaches.end(), [](const Roach& roach) {
    return roach.wait_ticks == 0 && (roach.run_steps != 0 || roach.pause_ticks != 0);
  });
  // Only waits: the ticks until the first wait ends count down, and draw nothing.
  if (!any_moves) {
    std::uint32_t wait = std::numeric_limits<std::uint16_t>::max();
    for (const Roach& roach : roaches)
      wait = std::min<std::uint32_t>(wait, static_cast<std::uint16_t>(roach.wait_ticks));
    return wait == 0 ? 0 : wait - 1;
  }
  Resident ahead;
  ahead.roach_table = roaches;
  ahead.random_state = resident.random_state;
  // A pause ends within 65535 ticks, and with it the quiet.
  for (std::uint32_t quiet = 0; quiet < std::numeric_limits<std::uint16_t>::max(); ++quiet) {
    for (Roach& roach : ahead.roach_table) {
      if (roach.wait_ticks != 0) {
        roach.wait_ticks = wrap16(roach.wait_ticks - 1);
        if (roach.wait_ticks == 0) return quiet;
        continue;
      }
      if (roach.run_steps != 0) return quiet;
      if (roach.pause_ticks == 0) continue;
      const std::uint16_t s = next_random(ahead);
      if ((roach.antenna_left != 0 && left_twitches(s)) || (roach.antenna_right != 0 && right_twitches(s)))
        return quiet;
      roach.pause_ticks = wrap16(roach.pause_ticks - 1);
      // The run that the pause's end starts is drawn on the tick after.
      if (roach.pause_ticks == 0) return quiet;
    }
  }
  return std::numeric_limits<std::uint16_t>::max();
}

}  // namespace

void on_timer_tick(pc::Machine& machine, Resident& resident) {
  const pc::TextScreen& screen = machine.screen;
  const auto mode = pc::video_mode(screen.video_mode);
  const bool colour_text_80x25 = mode && mode->kind == pc::ModeKind::colour_text && mode->columns == 80;
  const bool steps = colour_text_80x25 && screen.char_height == pc::glyph_height;
  if (steps)
    for (Roach& roach : resident.roach_table) run_state_step(machine, resident, roach);
  if (resident.glyphs_pending) {
    load_glyphs(machine);
    resident.glyphs_pending = false;
  }
  set_speaker_data(machine, false);
  if (resident.previous_tick_handler) {
    resident.previous_tick_handler();
  } else if (steps) {
    if (const std::uint32_t quiet = quiet_ticks_ahead(resident); quiet > 0)
      machine.timer.promise_quiet_ticks(quiet);
  }
}

void step_roach(pc::TextScreen& screen, Roach& roach) {
  while (roach.saved_count > 0) {
    --roach.saved_count;
    const auto entry = static_cast<std::size_t>(roach.saved_count);
    set_cell_word(screen, roach.saved_places[entry], roach.saved_cells[entry]);
  }

  roach.column = static_cast<std::int16_t>(
      std::clamp<int>(wrap16(roach.column + roach.step_x), first_column, last_column));
  roach.row =
      static_cast<std::int16_t>(std::clamp<int>(wrap16(roach.row + roach.step_y), first_row, last_row));
  const int centre = roach.row * pc::text_columns + roach.column;

  roach.antenna_left = 0;
  roach.antenna_right = 0;
  const bool faces_down = roach.step_y > 0;
  if (faces_down) {
    if (roach.row < pc::text_rows - 1) {
      if (roach.column > 0) roach.antenna_left = free_antenna_cell(screen, centre + 79);
      if (roach.column < pc::text_columns - 1) roach.antenna_right = free_antenna_cell(screen, centre + 81);
    }
  } else if (roach.row > 0) {
    if (roach.column > 0) roach.antenna_left = static_cast<std::int16_t>(centre - 81);
    if (roach.column < pc::text_columns - 1) roach.antenna_right = static_cast<std::int16_t>(centre - 79);
  }

  const std::uint8_t columns = column_class[static_cast<std::size_t>(roach.column - first_column)];
  const std::uint8_t rows = row_class[static_cast<std::size_t>(roach.row - first_row)];
  if (columns == 0 || rows == 0) {
    roach.antenna_left = 0;
    roach.antenna_right = 0;
    return;
  }

  for (const std::int8_t k : visible_cells[columns - 1u][rows - 1u].list()) {
    const BlockCell& cell = block_cell(k);
    const std::uint16_t sprite = faces_down ? cell.sprite_down : cell.sprite_up;
    if (sprite == 0) continue;
    const int place = centre + cell.cell_offset;
    const std::uint16_t covered = cell_word(screen, place);
    if (is_special_char(static_cast<std::uint8_t>(covered & 0xFF))) continue;
    const auto entry = static_cast<std::size_t>(roach.saved_count++);
    assert(entry < roach.saved_cells.size());  // the restore above emptied the nine places
    roach.saved_cells[entry] = covered;
    roach.saved_places[entry] = static_cast<std::int16_t>(place);
    // Brown over the cell's own background and blink bit.
    set_cell_word(screen, place, static_cast<std::uint16_t>((covered & 0xF000) | sprite));
  }
}

void load_glyphs(pc::Machine& machine) {
  const std::span<const std::uint8_t> table(glyph_table);
  std::span<const char32_t> stand_ins(glyph_stand_ins);
  std::size_t at = 1;
  for (int block = 0; block < table[0]; ++block) {
    const std::uint8_t first_code = table[at];
    const std::size_t count = table[at + 1];
    const std::size_t pattern_bytes = pc::glyph_height * count;
    machine.font.load_user_patterns(first_code, static_cast<int>(count), pc::glyph_height,
                                    table.subspan(at + 2, pattern_bytes), stand_ins.first(count));
    stand_ins = stand_ins.subspan(count);
    at += 2 + pattern_bytes;
  }
}

}  // namespace roaches
