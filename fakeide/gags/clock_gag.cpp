/*
 * Plays a timed scene: a framed clock counts up in place, changes colour at midnight, and a chime
 * from a table follows. clock_gag runs the steps in order, and each returns only when its delays
 * have passed. play_chime looks up the pattern and hands its notes one by one to play_note, which
 * turns them into frequencies for the speaker.
 */
#include "fakeide/gags/clock_gag.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "fakeide/frame/frame.h"
#include "pc/cp866.h"

namespace fakeide {

namespace {

using pc::operator""_cp866;

constexpr auto ten_to_midnight = " 23 : 59 : 50 "_cp866;
static_assert(ten_to_midnight.size() == 14);
constexpr auto midnight = " 24 : 00 : 00 "_cp866;
static_assert(midnight.size() == 14);

// The base lies just below the 32.70 Hz of the lowest C; the semitone factor just below 2^(1/12).
constexpr double base_frequency_hz = 32.625;
constexpr double semitone_factor = 1.0594630939995113;

// An octave doubles the base frequency once per step; notes run from 1 to 12 within it.
struct ChimeNote {
  std::uint8_t octave;
  std::uint8_t note;
  std::uint16_t duration_ms;
};

// A pattern is its notes played `repeats` times over.
struct ChimePattern {
  std::uint8_t pattern;
  std::uint8_t repeats;
  std::array<ChimeNote, 10> notes;
  // How many of the ten slots are in use; the rest are zero and must not be played.
  std::size_t note_count;
};

// Playing times are repeats times the sum of the durations: pattern 1 takes 20 x 120 = 2400 ms,
// pattern 3 takes 7000 ms in its single pass.
constexpr std::array<ChimePattern, 4> chime_patterns = {{
    {1, 20, {{{4, 8, 60}, {4, 3, 60}}}, 2},
    {2, 5, {{{2, 10, 280}, {2, 5, 280}}}, 2},
    {3,
     1,
     {{{4, 10, 500},
       {5, 1, 500},
       {5, 5, 500},
       {5, 1, 500},
       {5, 3, 1000},
       {5, 1, 500},
       {4, 12, 500},
       {5, 5, 1000},
       {5, 3, 1000},
       {4, 10, 1000}}},
     10},
    {4, 35, {{{5, 8, 30}, {5, 3, 30}}}, 2},
}};

}  // namespace

void clock_gag(console::Console& con, std::uint8_t column, std::uint8_t row, std::uint8_t pattern) {
  con.hide_cursor();
  show_clock_face(con, column, row);
  play_chime(con, pattern);
  clear_box(con, column - 1, row, column + 14, row + 2, 0, 1);
}

void show_clock_face(console::Console& con, std::uint8_t column, std::uint8_t row) {
  const auto frame = [&] {
    draw_frame(con, static_cast<std::uint8_t>(column - 1), row, static_cast<std::uint8_t>(column + 14),
               static_cast<std::uint8_t>(row + 2), 1, 'a', 0, 0);
  };
  // Only the low three bits of the background count, so 10 gives 2, green, and the 12 below gives
  // 4, red.
  set_colours(con, 0, 10);
  frame();
  set_colours(con, 15, 10);
  con.move_cursor(column, row + 1);
  con.write_text(ten_to_midnight);
  for (long second = 50; second <= 59; ++second) {
    // The seconds' digits stand 11 characters into the text, so only these two cells change on
    // each tick.
    con.move_cursor(column + 11, row + 1);
    con.write_int(second, 0);
    con.delay_ms(1000);
  }
  set_colours(con, 15, 12);
  frame();
  set_colours(con, 0, 12);
  con.move_cursor(column, row + 1);
  con.write_text(midnight);
  con.delay_ms(500);
}

void play_chime(console::Console& con, std::uint8_t pattern) {
  const auto chime = std::find_if(chime_patterns.begin(), chime_patterns.end(),
                                  [pattern](const ChimePattern& p) { return p.pattern == pattern; });
  if (chime == chime_patterns.end()) return;
  for (int i = 0; i < chime->repeats; ++i)
    for (const ChimeNote& n : std::span(chime->notes.data(), chime->note_count))
      play_note(con, n.octave, n.note, n.duration_ms);
}

// Octave 4, note 10 gives 32.625 x 16 = 522 Hz, then nine semitones up about 877.9, which is sent
// as 878 Hz. Notes 0 and 1 both give the octave's base.
void play_note(console::Console& con, std::uint8_t octave, std::uint8_t note, std::uint16_t duration_ms) {
  double frequency_hz = base_frequency_hz;
  for (int i = 0; i < octave; ++i) frequency_hz *= 2;
  for (int i = 0; i < note - 1; ++i) frequency_hz *= semitone_factor;
  // The frequency is a 16-bit value; octaves beyond any chime's would overflow it.
  const double clamped_hz = std::min(frequency_hz, 65535.0);
  con.speaker_on(static_cast<unsigned>(std::lround(clamped_hz)));
  if (duration_ms == 0) return;
  con.delay_ms(duration_ms);
  con.speaker_off();
}

}  // namespace fakeide
