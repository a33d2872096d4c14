/*
 * Drives the speaker through the machine's ports, as a program would, and checks the events that
 * reach a listener or the divisor that results. The timer's control byte chooses how the following
 * counter bytes are taken, so the order of the writes is part of what is tested.
 */
#include "pc/speaker.h"

#include <gtest/gtest.h>

#include <vector>

#include "pc/machine.h"
#include "pc/virtual_clock.h"

namespace {

struct Log : pc::SpeakerListener {
  std::vector<pc::SpeakerEvent> events;
  void on_speaker(const pc::SpeakerEvent& e) override { events.push_back(e); }
};

// The clock comes first because the machine is built on it. The speaker is given the address of
// log, so a rig must not be copied or moved.
struct SpeakerRig {
  pc::VirtualClock clock;
  pc::Machine machine{clock};
  Log log;
  SpeakerRig() { machine.speaker.add_listener(&log); }
};

TEST(Speaker, GateDataAndDivisorBecomeTimedEvents) {
  SpeakerRig r;
  // B6h is 10 11 011 0 in binary: channel 2, low byte then high byte, square wave.
  r.machine.out(pc::Port::timer_control, 0xB6);
  r.machine.out(pc::Port::timer_counter_2, 0x76);  // low byte: no event yet
  EXPECT_TRUE(r.log.events.empty());
  r.machine.out(pc::Port::timer_counter_2, 0x04);
  ASSERT_EQ(r.log.events.size(), 1u);
  // Low byte 76h and high byte 04h make 0476h, or 1142, which is a tone of about 1044.8 Hz once
  // the speaker is on.
  EXPECT_EQ(r.log.events[0].divisor, 0x0476u);
  EXPECT_FALSE(r.log.events[0].tone());
  r.clock.wait_until(pc::milliseconds(10));
  // Bit 0 opens the timer's gate and bit 1 lets the signal through to the speaker; a tone needs
  // both.
  r.machine.out(pc::Port::ppi_port_b, 0x03);
  ASSERT_EQ(r.log.events.size(), 2u);
  EXPECT_TRUE(r.log.events[1].tone());
  EXPECT_EQ(r.log.events[1].at, pc::milliseconds(10));
  EXPECT_NEAR(r.log.events[1].frequency_hz(), 1193182.0 / 0x476, 1e-9);
  // 4Bh still ends in binary 11, so no event follows, yet the port reads back the whole byte.
  r.machine.out(pc::Port::ppi_port_b, 0x4B);  // other bits change nothing audible
  EXPECT_EQ(r.log.events.size(), 2u);
  EXPECT_EQ(r.machine.in(pc::Port::ppi_port_b), 0x4B);
}

TEST(Speaker, AccessModesAndTheZeroCount) {
  SpeakerRig r;
  r.machine.out(pc::Port::timer_control, 0x96);  // channel 2, low byte only
  r.machine.out(pc::Port::timer_counter_2, 0x80);
  EXPECT_EQ(r.machine.speaker.divisor(), 0x80u);
  r.machine.out(pc::Port::timer_control, 0xA6);  // high byte only
  r.machine.out(pc::Port::timer_counter_2, 0x12);
  // The single byte lands in the upper half and the lower half becomes 0; the earlier 80h does not
  // remain.
  EXPECT_EQ(r.machine.speaker.divisor(), 0x1200u);
  r.machine.out(pc::Port::timer_control, 0xB6);
  r.machine.out(pc::Port::timer_counter_2, 0);
  r.machine.out(pc::Port::timer_counter_2, 0);
  // A count of 0 stands for 65536, the longest period that the 16-bit counter has.
  EXPECT_EQ(r.machine.speaker.divisor(), 65536u);
  r.machine.out(pc::Port::timer_control, 0x36);  // channel 0 does not reach the speaker
  r.machine.out(pc::Port::timer_counter_2, 5);
  r.machine.out(pc::Port::timer_counter_2, 0);
  // The bytes 5 and 0 are still paired as low and high, giving 5.
  EXPECT_EQ(r.machine.speaker.divisor(), 5u);  // still channel 2's low-then-high access
}

TEST(Speaker, BitOneAloneIsAClickNotATone) {
  SpeakerRig r;
  r.machine.out(pc::Port::ppi_port_b, 0x02);
  r.machine.out(pc::Port::ppi_port_b, 0x00);
  // Setting the bit and clearing it are two events, with the gate closed throughout.
  ASSERT_EQ(r.log.events.size(), 2u);
  EXPECT_TRUE(r.log.events[0].speaker_data);
  EXPECT_FALSE(r.log.events[0].timer_gate);
  EXPECT_FALSE(r.log.events[0].tone());
}

}  // namespace
