// The input modes that pass from the shell's output to the user's terminal, read from any pieces.
#include "host/pty/input_modes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct ModesCase {
  std::string output;
  std::string changes;
};

TEST(InputModes, PassOnlyTheModesThatChooseWhatTheTerminalSends) {
  const ModesCase cases[] = {
      {"\x1b[?1h", "\x1b[?1h"},                        // DECCKM
      {"\x1b[?2004h", "\x1b[?2004h"},                  // bracketed paste
      {"\x1b[?1000;1006h", "\x1b[?1000h\x1b[?1006h"},  // mouse with SGR reports
      {"\x1b=", "\x1b="},                              // DECKPAM
      {"\x1b[?1049h\x1b[?25l\x1b[?7h\x1b[1h", ""},     // screens, cursor, wrap, ANSI modes: libvterm's
      {"\x1b[?1h\x1b[?1l", ""},                        // on and off again between two looks
      {"\x1b[?2004h\x1b"
       "c",
       ""},                                              // RIS takes them all back
      {"text \x1b[31m\x1b[?1004h more", "\x1b[?1004h"},  // among other output
      {"\x1b[?99999999999h\x1b[?;h\x1b[?1004$p", ""},    // no such modes, a query
  };
  for (const auto& c : cases) {
    // Every split of the output into two pieces gives the same.
    for (std::size_t split = 0; split <= c.output.size(); ++split) {
      host::InputModes modes;
      modes.feed(c.output.substr(0, split));
      modes.feed(c.output.substr(split));
      EXPECT_EQ(modes.take_changes(), c.changes) << "case " << (&c - cases) << " split " << split;
    }
  }
}

TEST(InputModes, WhatWasSentIsSwitchedOffAndOnAgain) {
  host::InputModes modes;
  modes.feed("\x1b[?1h\x1b[?2004h\x1b=");
  EXPECT_EQ(modes.take_changes(), "\x1b[?1h\x1b[?2004h\x1b=");
  EXPECT_EQ(modes.take_changes(), "");
  EXPECT_EQ(modes.off_sequences(), "\x1b[?1l\x1b[?2004l\x1b>");
  EXPECT_EQ(modes.on_sequences(), "\x1b[?1h\x1b[?2004h\x1b=");
  modes.feed("\x1b[?1l");
  EXPECT_EQ(modes.take_changes(), "\x1b[?1l");
  EXPECT_EQ(modes.off_sequences(), "\x1b[?2004l\x1b>");
}

}  // namespace
