// Whether a program used the display: what a host waits for before it takes the user's screen. Each
// row starts from a machine as a host makes it and does one thing a program might do.
#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "pc/cursor_shape.h"
#include "pc/machine.h"
#include "pc/video/video_bios.h"
#include "pc/virtual_clock.h"

namespace {

// One action and the answer that display_used must give after it.
struct DisplayUse {
  const char* what;
  std::function<void(pc::Machine&)> act;
  bool used;
};

// Reading, waiting, printing through DOS and changing the configuration leave the display unused.
// Writes to the screen, mode sets, cursor changes and font loads count, even a set of the mode
// already in force, which is judged by the act and not by a visible difference.
const DisplayUse cases[] = {
    {"nothing", [](pc::Machine&) {}, false},
    {"prints through DOS", [](pc::Machine& m) { m.dos_print("No graphics card available\r\n$"); }, false},
    {"waits", [](pc::Machine& m) { m.clock().wait_until(m.now() + pc::Timer::tick_time(3)); }, false},
    {"reads the status port", [](pc::Machine& m) { (void)m.in(pc::Port::monochrome_status); }, false},
    {"reads screen memory",
     [](pc::Machine& m) {
       (void)m.read_memory({0xB800, 0});
     },
     false},
    {"powers on other hardware",
     [](pc::Machine& m) { m.set_video_configuration(pc::video::Configuration::ega_mono); }, false},
    {"sets a mode, then settles it as its own",
     [](pc::Machine& m) {
       // The order matters: a mode set alone would count as use, and settling afterwards takes
       // that mark away.
       m.set_video_mode(pc::monochrome_text_mode);
       m.settle_display();
     },
     false},
    {"writes a cell",
     [](pc::Machine& m) {
       // Column 79 of row 24 is the last cell of an 80 x 25 screen, so a check that stopped short
       // of the end would miss it.
       m.screen.set_cell(79, 24, {'x', 0x07});
     },
     true},
    {"writes only an attribute", [](pc::Machine& m) { m.screen.memory[1] = 0x1E; }, true},
    {"writes screen memory on the bus",
     [](pc::Machine& m) {
       // Offset 2 is the character byte of the second cell, as a cell takes two bytes.
       m.write_memory({0xB800, 2}, 'A');
     },
     true},
    {"sets the mode it is in", [](pc::Machine& m) { m.set_video_mode(pc::colour_text_mode); }, true},
    {"sets a graphics mode", [](pc::Machine& m) { m.set_video_mode(0x12); }, true},
    {"hides the cursor", [](pc::Machine& m) { m.screen.cursor_shape = pc::hidden_cursor_shape; }, true},
    {"loads a font pattern",
     [](pc::Machine& m) {
       // The first row of dots is set and the other fifteen are zero.
       const std::array<std::uint8_t, 16> bits{0xFF};
       pc::video::load_user_patterns(m, 0x80, 1, 16, bits);
     },
     true},
};

TEST(DisplayUse, OnlyWhatChangesTheDisplayCounts) {
  for (const DisplayUse& c : cases) {
    SCOPED_TRACE(c.what);
    pc::VirtualClock clock;
    pc::Machine machine(clock);
    // A new machine must start unused; otherwise the rows that expect true would pass whatever
    // their action did.
    EXPECT_FALSE(machine.display_used());
    c.act(machine);
    EXPECT_EQ(machine.display_used(), c.used);
  }
}

}  // namespace
