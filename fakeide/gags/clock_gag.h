// The clocks of the Break/watch menu: a face counts the last ten seconds to midnight, turns red, and
// the PC speaker chimes.
#pragma once

#include <cstdint>

#include "console/console.h"

namespace fakeide {

// The face's frame runs from (column - 1, row) to (column + 14, row + 2) with the time on row + 1 from
// column on; pattern 1 to 4 picks the chime, any other plays nothing. Reads no keys; afterwards the
// speaker is silent and the face's 16 x 3 cells are blank, black on blue.
void clock_gag(console::Console& con, std::uint8_t column, std::uint8_t row, std::uint8_t pattern);

// The gag's steps, on the arguments of the running gag.

// Draws the face at 23:59:50, counts a second at a time to 59, turns it red at 24:00:00 and holds that
// for half a second: 10.5 s in all.
void show_clock_face(console::Console& con, std::uint8_t column, std::uint8_t row);
// Plays the notes of the pattern back to back and returns when the last has been silenced.
void play_chime(console::Console& con, std::uint8_t pattern);
// Sounds (octave, note) for duration_ms and silences the speaker; a duration of 0 leaves it sounding.
// Note 1 is the octave's C, each next number a semitone higher.
void play_note(console::Console& con, std::uint8_t octave, std::uint8_t note, std::uint16_t duration_ms);

}  // namespace fakeide
