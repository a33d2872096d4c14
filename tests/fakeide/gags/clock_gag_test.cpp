/*
 * Runs clock_gag and play_note on the rig's simulated machine and checks both the screen and the
 * sound against its clock. SpeakerLog gathers the raw speaker events, tones() condenses them into
 * divisors with start and length, and the expected tones are computed from tables of frequencies
 * and durations. clock_gag first shows its face for 10.5 seconds and then plays the chime its
 * pattern selects; the play_note tests cover single notes. A log has to be attached before the
 * call, or the first events are missed.
 */
#include "fakeide/gags/clock_gag.h"

#include <gtest/gtest.h>

#include <numeric>

#include "pc/speaker.h"
#include "tests/fakeide/gags/gag_rig.h"

namespace {

using namespace gag_test;

// The speaker as heard: every change of port 61h or of channel 2's divisor, with its time.
class SpeakerLog : public pc::SpeakerListener {
 public:
  void on_speaker(const pc::SpeakerEvent& event) override { events.push_back(event); }
  std::vector<pc::SpeakerEvent> events;
};

// Tones are compared by divisor, the whole number that 1193180 Hz is divided by, so no frequency
// has to be worked back from it.
struct Tone {
  std::uint32_t divisor;
  pc::Nanos start;
  pc::Nanos length;
  friend bool operator==(const Tone&, const Tone&) = default;
};

void PrintTo(const Tone& t, std::ostream* os) {
  *os << "{divisor " << t.divisor << " at " << t.start.count() / 1000000 << " ms for "
      << t.length.count() / 1000000 << " ms}";
}

// The tones heard: what the speaker settles on at each moment (several port writes may share one), and
// how long it stays so.
std::vector<Tone> tones(const std::vector<pc::SpeakerEvent>& events) {
  std::vector<pc::SpeakerEvent> settled;
  for (const pc::SpeakerEvent& e : events) {
    // Later events of the same moment replace earlier ones. Where one note ends and the next
    // begins at 60 ms, the silence between them lasts no time and drops out.
    if (!settled.empty() && settled.back().at == e.at)
      settled.back() = e;
    else
      settled.push_back(e);
  }
  std::vector<Tone> heard;
  // The last event has no successor to give it a length, so a tone that is never switched off is
  // not returned; tests for that read the log itself.
  for (std::size_t i = 0; i + 1 < settled.size(); ++i)
    if (settled[i].tone())
      heard.push_back({settled[i].divisor, settled[i].at, settled[i + 1].at - settled[i].at});
  return heard;
}

struct Note {
  unsigned frequency_hz;
  long duration_ms;
};

// The chimes as listed: the notes of one round, and how many rounds.
struct ChimeCase {
  std::uint8_t pattern;
  int rounds;
  std::vector<Note> round;
  // Rounds times the length of one round, e.g. 20 * (60 + 60) = 2400; written out separately, so
  // it also checks the table of notes.
  long total_ms;
};

const ChimeCase chime_cases[] = {
    {1, 20, {{782, 60}, {586, 60}}, 2400},
    {2, 5, {{219, 280}, {164, 280}}, 2800},
    {3,
     1,
     {{878, 500},
      {1044, 500},
      {1315, 500},
      {1044, 500},
      {1172, 1000},
      {1044, 500},
      {985, 500},
      {1315, 1000},
      {1172, 1000},
      {878, 1000}},
     7000},
    {4, 35, {{1564, 30}, {1172, 30}}, 2100},
};

void PrintTo(const ChimeCase& c, std::ostream* os) {
  *os << "pattern " << int{c.pattern};
}

// Ten values of one second each, then half a second of midnight.
constexpr pc::Nanos face_ms = milliseconds(10500);

class Chime : public ::testing::TestWithParam<ChimeCase> {};

TEST_P(Chime, PlaysItsNotesBackToBackAfterTheFace) {
  const ChimeCase& c = GetParam();
  Rig rig;
  SpeakerLog log;
  rig.machine.speaker.add_listener(&log);

  fakeide::clock_gag(rig.con, 30, 15, c.pattern);

  std::vector<Tone> expected;
  pc::Nanos at = face_ms;
  for (int i = 0; i < c.rounds; ++i)
    for (const Note& n : c.round) {
      // Integer division, as for the divisor itself: 1193180 / 782 gives 1525 and 1193180 / 586
      // gives 2036.
      expected.push_back({1193180u / n.frequency_hz, at, milliseconds(n.duration_ms)});
      at += milliseconds(n.duration_ms);
    }
  EXPECT_EQ(tones(log.events), expected);
  ASSERT_FALSE(log.events.empty());
  // The chime must end in silence exactly when its last note does, and the gag must return at that
  // same moment.
  EXPECT_FALSE(log.events.back().tone());
  EXPECT_EQ(log.events.back().at, face_ms + milliseconds(c.total_ms));
  EXPECT_EQ(rig.now(), face_ms + milliseconds(c.total_ms));
  // Bits 0 and 1 of port 61h connect channel 2 to the speaker; both must be off again.
  EXPECT_EQ(rig.machine.speaker.read_port_b() & 3, 0);
}

INSTANTIATE_TEST_SUITE_P(Patterns, Chime, ::testing::ValuesIn(chime_cases),
                         [](const auto& case_info) { return std::to_string(case_info.param.pattern); });

TEST(ClockGag, OtherPatternsPlayNothing) {
  // Kept as int because a std::uint8_t would be printed as a character in the failure messages.
  for (int pattern : {0, 5, 255}) {
    Rig rig;
    rig.fill_screen();
    const Screen before = rig.screen();
    SpeakerLog log;
    rig.machine.speaker.add_listener(&log);

    fakeide::clock_gag(rig.con, 30, 15, static_cast<std::uint8_t>(pattern));

    EXPECT_TRUE(log.events.empty()) << pattern;
    EXPECT_EQ(rig.now(), face_ms) << pattern;
    EXPECT_TRUE(rig.screen().blank(29, 15, 44, 17, 0x10)) << pattern;
    EXPECT_TRUE(rig.screen().same_outside(before, 29, 15, 44, 17)) << pattern;
  }
}

TEST(ClockGag, CountsToMidnightAndLeavesBlueCells) {
  Rig rig;
  rig.fill_screen();
  const Screen before = rig.screen();
  rig.record_advances = true;
  // Keys typed meanwhile are not read: they wait for the menu.
  rig.type_ahead(key('a'), milliseconds(3000));
  // At 11 seconds the chime is playing, since pattern 4 sounds from 10.5 to 12.6 seconds; the key
  // at 3 seconds falls into the count.
  rig.type_ahead(key_esc, milliseconds(11000));

  fakeide::clock_gag(rig.con, 30, 15, 4);

  // Eleven entries belong to the face and the chime's waits may add more; fewer would make the
  // indexing below run past the end.
  ASSERT_GE(rig.at_advances.size(), 11u);
  // Each value stands for its whole second: the clock moves only in the one-second waits.
  for (int second = 50; second <= 59; ++second) {
    // Entry 0 belongs to value 50 and is stamped 1000 ms, the end of its wait; entry 9 belongs to
    // 59 and is stamped 10000 ms.
    const auto& [at, s] = rig.at_advances[static_cast<std::size_t>(second - 50)];
    EXPECT_EQ(at, milliseconds(1000 * (second - 49)));
    EXPECT_EQ(s.text(30, 16, 14), " 23 : 59 : " + std::to_string(second) + " ") << second;
    EXPECT_TRUE(s.attributes_are(30, 16, 43, 16, 0x2F)) << second;
    EXPECT_EQ(s.text(29, 15, 16), "┌──────────────┐");
    EXPECT_EQ(s.text(29, 16, 1), "│");
    EXPECT_EQ(s.text(44, 16, 1), "│");
    EXPECT_EQ(s.text(29, 17, 16), "└──────────────┘");
    EXPECT_TRUE(s.attributes_are(29, 15, 44, 15, 0x20));
    EXPECT_TRUE(s.attributes_are(29, 17, 44, 17, 0x20));
    EXPECT_EQ(s.attribute(29, 16), 0x20);
    EXPECT_EQ(s.attribute(44, 16), 0x20);
    EXPECT_TRUE(s.same_outside(before, 29, 15, 44, 17));
    EXPECT_FALSE(s.cursor_visible);
  }
  const auto& [midnight_at, midnight] = rig.at_advances[10];
  EXPECT_EQ(midnight_at, face_ms);
  EXPECT_EQ(midnight.text(30, 16, 14), " 24 : 00 : 00 ");
  EXPECT_TRUE(midnight.attributes_are(30, 16, 43, 16, 0x40));
  EXPECT_EQ(midnight.text(29, 15, 16), "┌──────────────┐");
  EXPECT_EQ(midnight.text(29, 17, 16), "└──────────────┘");
  EXPECT_TRUE(midnight.attributes_are(29, 15, 44, 15, 0x4F));
  EXPECT_TRUE(midnight.attributes_are(29, 17, 44, 17, 0x4F));
  EXPECT_EQ(midnight.attribute(29, 16), 0x4F);
  EXPECT_EQ(midnight.attribute(44, 16), 0x4F);

  const Screen after = rig.screen();
  EXPECT_TRUE(after.blank(29, 15, 44, 17, 0x10));
  EXPECT_TRUE(after.same_outside(before, 29, 15, 44, 17));
  // Both keys are still in the keyboard buffer, in the order they were typed.
  EXPECT_EQ(rig.machine.keyboard.size(), 2u);
  EXPECT_EQ(rig.machine.keyboard.pop()->character, 'a');
  EXPECT_EQ(rig.machine.keyboard.pop()->character, 27);
}

// The notes' frequencies as the chimes list them, from a base of 32.625 Hz doubled per octave and raised
// a semitone per note number.
struct NoteCase {
  std::uint8_t octave;
  std::uint8_t note;
  unsigned frequency_hz;
};

// The ten different frequencies that occur in chime_cases, each with the octave and note that
// produce it.
constexpr NoteCase note_cases[] = {
    {2, 5, 164},  {2, 10, 219}, {4, 3, 586},  {4, 8, 782},  {4, 10, 878},
    {4, 12, 985}, {5, 1, 1044}, {5, 3, 1172}, {5, 5, 1315}, {5, 8, 1564},
};

TEST(PlayNote, SoundsTheFrequencyForTheDuration) {
  for (const NoteCase& c : note_cases) {
    Rig rig;
    SpeakerLog log;
    rig.machine.speaker.add_listener(&log);

    fakeide::play_note(rig.con, c.octave, c.note, 250);

    // The start is zero because a new rig's clock has not moved yet.
    const std::vector<Tone> expected = {{1193180u / c.frequency_hz, {}, milliseconds(250)}};
    EXPECT_EQ(tones(log.events), expected) << int{c.octave} << "/" << int{c.note};
    EXPECT_FALSE(log.events.back().tone());
  }
}

// Every octave 0 to 8 and note 1 to 12, worked out apart from the program in Python's double arithmetic:
//   f = 32.625; f *= 2 (octave times); f *= 1.0594630939995113 (note - 1 times); floor(f + 0.5)
// Octave 2, note 1 is exactly 130.5 Hz and rounds away from zero, to 131.
constexpr unsigned reference_hz[9][12] = {
    {33, 35, 37, 39, 41, 44, 46, 49, 52, 55, 58, 62},
    {65, 69, 73, 78, 82, 87, 92, 98, 104, 110, 116, 123},
    {131, 138, 146, 155, 164, 174, 185, 196, 207, 219, 233, 246},
    {261, 277, 293, 310, 329, 348, 369, 391, 414, 439, 465, 493},
    {522, 553, 586, 621, 658, 697, 738, 782, 829, 878, 930, 985},
    {1044, 1106, 1172, 1242, 1315, 1394, 1476, 1564, 1657, 1756, 1860, 1971},
    {2088, 2212, 2344, 2483, 2631, 2787, 2953, 3128, 3314, 3512, 3720, 3942},
    {4176, 4424, 4687, 4966, 5261, 5574, 5906, 6257, 6629, 7023, 7441, 7883},
    {8352, 8849, 9375, 9932, 10523, 11149, 11812, 12514, 13258, 14046, 14882, 15766},
};

TEST(PlayNote, EveryNoteOfNineOctaves) {
  for (std::uint8_t octave = 0; octave < 9; ++octave)
    for (std::uint8_t note = 1; note <= 12; ++note) {
      Rig rig;
      SpeakerLog log;
      rig.machine.speaker.add_listener(&log);
      // One millisecond is enough: the tone needs an end, or tones() would not return it.
      fakeide::play_note(rig.con, octave, note, 1);
      const auto heard = tones(log.events);
      ASSERT_EQ(heard.size(), 1u);
      // Notes count from 1, the table's columns from 0. In the low octaves a rounding slip shows
      // plainly: 33 Hz gives divisor 36156, 34 Hz gives 35093.
      EXPECT_EQ(heard[0].divisor, 1193180u / reference_hz[octave][note - 1])
          << int{octave} << "/" << int{note};
    }
}

TEST(PlayNote, DurationZeroLeavesTheToneSounding) {
  Rig rig;
  SpeakerLog log;
  rig.machine.speaker.add_listener(&log);

  fakeide::play_note(rig.con, 5, 1, 0);

  EXPECT_EQ(rig.now(), pc::Nanos{});
  ASSERT_FALSE(log.events.empty());
  // With no duration there is no wait and no switching off, so the tone is the last event and has
  // to be read from the log.
  EXPECT_TRUE(log.events.back().tone());
  EXPECT_EQ(log.events.back().divisor, 1193180u / 1044);
}

TEST(PlayNote, NoteNumbersBelowOneStayOnTheOctavesBase) {
  Rig rig;
  SpeakerLog log;
  rig.machine.speaker.add_listener(&log);

  fakeide::play_note(rig.con, 5, 0, 10);

  ASSERT_FALSE(log.events.empty());
  // Note 0 gets no semitone raise, just like note 1, so octave 5 gives 1044 Hz and divisor 1142
  // for both.
  EXPECT_EQ(tones(log.events).front().divisor, 1193180u / 1044);
}

}  // namespace
