// The third chime pattern (the Moscow chimes), played through the speaker ports of a machine on a
// virtual clock and recorded to a WAV file.
#pragma once

#include <array>
#include <filesystem>
#include <string>

namespace audio_test {

struct Note {
  unsigned hz = 0;
  int ms = 0;
};

inline constexpr std::array<Note, 10> moscow_chimes = {{{878, 500},
                                                        {1044, 500},
                                                        {1315, 500},
                                                        {1044, 500},
                                                        {1172, 1000},
                                                        {1044, 500},
                                                        {985, 500},
                                                        {1315, 1000},
                                                        {1172, 1000},
                                                        {878, 1000}}};

// The speaker's real frequency: the timer divides its 1193182 Hz by the divisor that the program
// computed from 1193180 (878 Hz becomes divisor 1358, which sounds 878.63 Hz).
double sounding_hz(unsigned hz);

inline constexpr double lead_in_ms = 100;   // silence before the first note
inline constexpr double lead_out_ms = 100;  // and after the last

// Plays the pattern with `gap_ms` of silence (both speaker bits clear) after each note and records
// it; the file ends lead_out_ms after the last note.
void record_moscow_chimes(const std::filesystem::path& path, double gap_ms);

double pattern_end_ms(double gap_ms);

// A fresh path in the tests' temporary folder.
std::filesystem::path temp_path(const std::string& name);

}  // namespace audio_test
