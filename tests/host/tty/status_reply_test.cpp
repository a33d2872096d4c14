// The terminal's answers as real terminals send them, through the answer filter and the key decoder:
// each taken out whole the moment its last byte comes, however long, however late, however split; keys
// pass as they came. The xterm rows were read from XTerm(379) under Xvfb at each terminal level; tmux's
// from tmux 3.3a; the others as those terminals' sources write them.
#include "host/tty/status_reply.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/terminal/key_decoder.h"
#include "tests/support/hex_bytes.h"

namespace {

using testing_support::hex_bytes;

using host::KeyDecoder;
using host::StatusReplyFilter;
using host::TerminalAnswer;
using Kind = TerminalAnswer::Kind;

struct RealAnswer {
  const char* terminal;
  std::string_view bytes;
  Kind kind;
  std::string_view body;  // what the filter hands on as the answer
};

std::ostream& operator<<(std::ostream& os, const RealAnswer& a) {
  return os << a.terminal << ": " << hex_bytes(a.bytes);
}

constexpr RealAnswer real_answers[] = {
    // xterm -ti vt100, vt220, vt340, vt420 (the default), vt520.
    {"xterm vt100 DA1", "\x1b[?1;2c", Kind::device_attributes, "1;2"},
    {"xterm vt100 DA2", "\x1b[>0;379;0c", Kind::secondary_attributes, "0;379;0"},
    {"xterm vt220 DA1", "\x1b[?62;1;2;6;9;15;16;22;28c", Kind::device_attributes, "62;1;2;6;9;15;16;22;28"},
    {"xterm vt220 DA2", "\x1b[>1;379;0c", Kind::secondary_attributes, "1;379;0"},
    {"xterm vt340 DA1", "\x1b[?63;1;2;4;6;9;15;16;22;28c", Kind::device_attributes,
     "63;1;2;4;6;9;15;16;22;28"},
    {"xterm vt340 DA2", "\x1b[>19;379;0c", Kind::secondary_attributes, "19;379;0"},
    {"xterm vt340 largest sixel", "\x1b[?2;0;1000;1000S", Kind::graphics_attributes, "2;0;1000;1000"},
    {"xterm vt340 current sixel", "\x1b[?2;0;1000;855S", Kind::graphics_attributes, "2;0;1000;855"},
    {"xterm vt340 colour registers", "\x1b[?1;0;1024S", Kind::graphics_attributes, "1;0;1024"},
    {"xterm vt420 DA1", "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c", Kind::device_attributes,
     "64;1;2;6;9;15;16;17;18;21;22;28"},
    {"xterm vt420 DA2", "\x1b[>41;379;0c", Kind::secondary_attributes, "41;379;0"},
    {"xterm vt520 DA1", "\x1b[?65;1;2;6;9;15;16;17;18;21;22;28c", Kind::device_attributes,
     "65;1;2;6;9;15;16;17;18;21;22;28"},
    {"xterm vt520 DA2", "\x1b[>64;379;0c", Kind::secondary_attributes, "64;379;0"},
    {"xterm DECRQSS SGR", "\x1bP1$r0;48:2::1:2:3m\x1b\\", Kind::status_string, "0;48:2::1:2:3m"},
    {"xterm DECRQSS DECSCL", "\x1bP1$r63;1\"p\x1b\\", Kind::status_string, "63;1\"p"},
    {"xterm DECRQSS refused", "\x1bP0$r\x1b\\", Kind::status_string, ""},
    {"xterm XTGETTCAP", "\x1bP1+r544e=787465726d\x1b\\", Kind::terminal_capabilities, "544e=787465726d"},
    {"xterm XTGETTCAP refused", "\x1bP0+r\x1b\\", Kind::terminal_capabilities, ""},
    {"xterm cell pixels", "\x1b[6;23;13t", Kind::window_report, "6;23;13"},
    {"xterm text area pixels", "\x1b[4;1035;1560t", Kind::window_report, "4;1035;1560"},
    {"xterm text area", "\x1b[8;45;120t", Kind::window_report, "8;45;120"},
    // VTE (GNOME Terminal and others).
    {"VTE DA1", "\x1b[?65;1;9c", Kind::device_attributes, "65;1;9"},
    {"VTE DA2", "\x1b[>65;7401;1c", Kind::secondary_attributes, "65;7401;1"},
    // Konsole.
    {"Konsole DA1", "\x1b[?62;1;4c", Kind::device_attributes, "62;1;4"},
    {"Konsole DA2", "\x1b[>0;115;0c", Kind::secondary_attributes, "0;115;0"},
    // kitty.
    {"kitty DA1", "\x1b[?62;c", Kind::device_attributes, "62;"},
    {"kitty DA2", "\x1b[>1;4000;35c", Kind::secondary_attributes, "1;4000;35"},
    {"kitty graphics OK", "\x1b_Gi=31;OK\x1b\\", Kind::kitty_graphics, "i=31;OK"},
    {"kitty graphics error", "\x1b_Gi=31;ENOTSUPPORTED:unsupported format\x1b\\", Kind::kitty_graphics,
     "i=31;ENOTSUPPORTED:unsupported format"},
    {"kitty keyboard flags", "\x1b[?0u", Kind::keyboard_flags, "0"},
    {"kitty DECRQSS SGR", "\x1bP1$r0;48:2:1:2:3m\x1b\\", Kind::status_string, "0;48:2:1:2:3m"},
    {"kitty XTGETTCAP", "\x1bP1+r544e=787465726d2d6b69747479\x1b\\", Kind::terminal_capabilities,
     "544e=787465726d2d6b69747479"},
    // foot.
    {"foot DA1", "\x1b[?62;4;22c", Kind::device_attributes, "62;4;22"},
    {"foot DA2", "\x1b[>1;11502;0c", Kind::secondary_attributes, "1;11502;0"},
    {"foot largest sixel", "\x1b[?2;0;10000;10000S", Kind::graphics_attributes, "2;0;10000;10000"},
    {"foot current sixel", "\x1b[?2;0;800;480S", Kind::graphics_attributes, "2;0;800;480"},
    // WezTerm.
    {"WezTerm DA1", "\x1b[?65;4;6;18;22c", Kind::device_attributes, "65;4;6;18;22"},
    {"WezTerm DA2", "\x1b[>1;277;0c", Kind::secondary_attributes, "1;277;0"},
    // mlterm.
    {"mlterm DA1", "\x1b[?63;1;2;3;4;7;29c", Kind::device_attributes, "63;1;2;3;4;7;29"},
    {"mlterm DA2", "\x1b[>24;279;0c", Kind::secondary_attributes, "24;279;0"},
    // tmux 3.3a, which answers for itself (and writes columns before rows in its text area).
    {"tmux DA1", "\x1b[?1;2c", Kind::device_attributes, "1;2"},
    {"tmux DA2", "\x1b[>84;0;0c", Kind::secondary_attributes, "84;0;0"},
    {"tmux text area", "\x1b[8;100;30t", Kind::window_report, "8;100;30"},
    {"tmux 3.4 with sixel DA1", "\x1b[?1;2;4c", Kind::device_attributes, "1;2;4"},
    // GNU screen 4.9.
    {"screen DA1", "\x1b[?1;2c", Kind::device_attributes, "1;2"},
    {"screen DA2", "\x1b[>83;40900;0c", Kind::secondary_attributes, "83;40900;0"},
    // The Linux console: a VT102.
    {"Linux console DA1", "\x1b[?6c", Kind::device_attributes, "6"},
};

class RealAnswers : public testing::TestWithParam<RealAnswer> {
 protected:
  // The answer as the filter kept it, from whichever of its two lists holds it.
  static std::vector<TerminalAnswer> taken(StatusReplyFilter& filter) {
    std::vector<TerminalAnswer> answers;
    for (std::string& body : filter.take_answers()) answers.push_back({Kind::status_string, std::move(body)});
    for (TerminalAnswer& answer : filter.take_other_answers()) answers.push_back(std::move(answer));
    return answers;
  }
  std::vector<TerminalAnswer> expected() const { return {{GetParam().kind, std::string(GetParam().body)}}; }
};

TEST_P(RealAnswers, AFilterThatStaysOnTakesThemWholeAtTheirLastByte) {
  const std::string_view bytes = GetParam().bytes;
  StatusReplyFilter filter;
  filter.filter_always();
  EXPECT_EQ(filter.feed(bytes), "");
  EXPECT_EQ(filter.timeout(), std::nullopt);
  EXPECT_EQ(taken(filter), expected());

  // Byte by byte, nothing goes on and nothing is answered before the last; then nothing waits.
  for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
    EXPECT_EQ(filter.feed(bytes.substr(i, 1)), "") << i;
    EXPECT_NE(filter.timeout(), std::nullopt) << i;
  }
  EXPECT_TRUE(taken(filter).empty());
  EXPECT_EQ(filter.feed(bytes.substr(bytes.size() - 1)), "");
  EXPECT_EQ(filter.timeout(), std::nullopt);
  EXPECT_EQ(taken(filter), expected());
}

TEST_P(RealAnswers, WhileTheQuestionsAreOutNoneTypesAKeyOrWaits) {
  // The filter as it stands while the start-up questions are out, then the key decoder, byte by byte:
  // DA1 ends the round trip in the decoder, and nothing is left waiting for a timeout.
  const std::string_view bytes = GetParam().bytes;
  StatusReplyFilter filter;
  filter.expect();
  KeyDecoder decoder;
  std::vector<host::InputEvent> events;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto part = decoder.feed(filter.feed(bytes.substr(i, 1)));
    if (i + 1 < bytes.size()) {
      EXPECT_TRUE(part.empty()) << i;
    }
    events.insert(events.end(), part.begin(), part.end());
  }
  EXPECT_EQ(filter.timeout(), std::nullopt);
  EXPECT_EQ(decoder.timeout(), std::nullopt);
  for (const auto& event : events) {
    const auto* reply = std::get_if<host::TerminalReply>(&event);
    ASSERT_NE(reply, nullptr) << "a key";
  }
  const bool da1 = GetParam().kind == Kind::device_attributes;
  const bool decoder_reads_it = da1 || GetParam().kind == Kind::keyboard_flags ||
                                (GetParam().kind == Kind::window_report && GetParam().body.starts_with("8;"));
  ASSERT_EQ(events.size(), decoder_reads_it ? 1U : 0U);
  if (da1) {
    EXPECT_EQ(std::get<host::TerminalReply>(events[0]).kind, host::TerminalReply::Kind::device_attributes);
  }
}

INSTANTIATE_TEST_SUITE_P(Terminals, RealAnswers, testing::ValuesIn(real_answers));

// The answers that are control sequences, which the key decoder reads without the filter (the strings
// are the filter's alone: to the decoder, Esc P is Alt-P).
std::vector<RealAnswer> control_sequence_answers() {
  std::vector<RealAnswer> answers;
  for (const RealAnswer& answer : real_answers)
    if (answer.bytes.starts_with("\x1b[")) answers.push_back(answer);
  return answers;
}

class RealControlSequenceAnswers : public testing::TestWithParam<RealAnswer> {};

TEST_P(RealControlSequenceAnswers, TheKeyDecoderAloneTakesThemAtOnce) {
  const std::string_view bytes = GetParam().bytes;
  KeyDecoder decoder;
  const auto events = decoder.feed(bytes);
  EXPECT_EQ(decoder.timeout(), std::nullopt);
  if (GetParam().kind == Kind::device_attributes) {
    ASSERT_EQ(events.size(), 1U);
    EXPECT_EQ(std::get<host::TerminalReply>(events[0]).kind, host::TerminalReply::Kind::device_attributes);
  }
  for (const auto& event : events) EXPECT_TRUE(std::holds_alternative<host::TerminalReply>(event));
}

INSTANTIATE_TEST_SUITE_P(Terminals, RealControlSequenceAnswers,
                         testing::ValuesIn(control_sequence_answers()));

// Answers that come late, when the filter stays on ----------------------------------------------------

struct Piece {
  std::string_view bytes;
  std::string_view passes;
};

TEST(LateAnswers, SplitAcrossReadsAmongKeysTheyAreTakenAndTheKeysPass) {
  // A slow link: the answers to the start-up questions come after the round trip, in pieces, among
  // what the user types.
  const std::vector<Piece> reads = {
      {"echo", "echo"},
      {"\x1b[?6", ""},
      {"2;22", ""},
      {"c", ""},
      {"\x1b[A", "\x1b[A"},
      {"\x1bP1$r0;48", ""},
      {":2::1:2:3m\x1b", ""},
      {"\\ ls\r", " ls\r"},
      {"\x1b", ""},
      {"_Gi=31;OK\x1b\\\x1b[>41;", ""},
      {"379;0c\x1b[?2;0;1000;1000S\x1b[6;20;10tx\x1b[4;500", "x"},
      {";800t\x1b[8;25;80t\x1b[?1u", ""},
  };
  StatusReplyFilter filter;
  filter.filter_always();
  for (const Piece& read : reads) EXPECT_EQ(filter.feed(read.bytes), read.passes) << hex_bytes(read.bytes);
  EXPECT_EQ(filter.timeout(), std::nullopt);
  EXPECT_EQ(filter.take_answers(), std::vector<std::string>{"0;48:2::1:2:3m"});
  const std::vector<TerminalAnswer> expected = {
      {Kind::device_attributes, "62;22"},       {Kind::kitty_graphics, "i=31;OK"},
      {Kind::secondary_attributes, "41;379;0"}, {Kind::graphics_attributes, "2;0;1000;1000"},
      {Kind::window_report, "6;20;10"},         {Kind::window_report, "4;500;800"},
      {Kind::window_report, "8;25;80"},         {Kind::keyboard_flags, "1"},
  };
  EXPECT_EQ(filter.take_other_answers(), expected);
}

TEST(LateAnswers, APieceOfAnAnswerWaitsLongerThanAKeyWould) {
  // CSI ? and CSI > begin no key, and an answer's string no key either: they may wait past the Esc
  // timeout for the rest, which a slow link may bring later.
  for (const std::string_view start : {"\x1b[?6", "\x1b[>41", "\x1bP1$r0;", "\x1b_Gi=31", "\x1bP1+r54"}) {
    StatusReplyFilter filter;
    filter.filter_always();
    EXPECT_EQ(filter.feed(start), "") << hex_bytes(start);
    EXPECT_FALSE(filter.holding()) << hex_bytes(start);
    EXPECT_EQ(filter.timeout(), StatusReplyFilter::answer_timeout) << hex_bytes(start);
    EXPECT_GT(StatusReplyFilter::answer_timeout, StatusReplyFilter::escape_timeout);
    // Cut short for good: dropped, never typed; what comes next is read for itself.
    EXPECT_EQ(filter.release(), "") << hex_bytes(start);
    EXPECT_EQ(filter.timeout(), std::nullopt);
    EXPECT_EQ(filter.feed("q"), "q");
    EXPECT_TRUE(filter.take_other_answers().empty());
  }
}

TEST(LateAnswers, AStringCutShortByTheNextAnswerIsDroppedAndTheNextTaken) {
  StatusReplyFilter filter;
  filter.filter_always();
  EXPECT_EQ(filter.feed("\x1bP1$r0;48:2\x1b[?62;22ck"), "k");
  EXPECT_TRUE(filter.take_answers().empty());
  const std::vector<TerminalAnswer> expected = {{Kind::device_attributes, "62;22"}};
  EXPECT_EQ(filter.take_other_answers(), expected);
}

// Keys through a filter that stays on -----------------------------------------------------------------

TEST(FilterAlways, KeysInOneReadPassAtOnceAsTheyCame) {
  const std::string_view keys[] = {
      "hello",          "\x1b[A",        "\x1b[1;5C",
      "\x1b[15~",       "\x1b[97;5u",    "\x1bOP",
      "\x1bx",          "\x1b\x1b[A",    "\x1b[200~pasted text\x1b[201~",
      "\x1b[<0;10;20M", "\x1b[27;5;13~", "\x1b[[A",
      "\x1b[2$",        "\xd0\xb6",
      "\x1bPa",  // Alt-P, a: no answer once the next byte breaks it
  };
  for (const std::string_view key : keys) {
    StatusReplyFilter filter;
    filter.filter_always();
    EXPECT_EQ(filter.feed(key), key) << hex_bytes(key);
    EXPECT_EQ(filter.timeout(), std::nullopt) << hex_bytes(key);
    EXPECT_TRUE(filter.take_other_answers().empty()) << hex_bytes(key);
  }
}

TEST(FilterAlways, WhatMayBeAKeyWaitsOnlyTheEscTimeoutThenGoesOn) {
  const struct {
    std::string_view bytes;
    std::string_view then;  // typed after the timeout
  } cases[] = {
      {"\x1b", "a"},        // a lone Esc
      {"\x1b[", "x"},       // Alt-[: the next key must not end a control sequence
      {"\x1b[1;5", "A"},    // a key cut short: the decoder drops it, as it would without the filter
      {"\x1bP", "1$r"},     // Alt-P
      {"\x1bP1$", "r"},     // Alt-P, 1, $ in one read
      {"\x1b_", "G"},       // Alt-_
      {"\x1b[<0;1", "0M"},  // a mouse report cut short
  };
  for (const auto& c : cases) {
    StatusReplyFilter filter;
    filter.filter_always();
    EXPECT_EQ(filter.feed(c.bytes), "") << hex_bytes(c.bytes);
    EXPECT_TRUE(filter.holding()) << hex_bytes(c.bytes);
    EXPECT_EQ(filter.timeout(), StatusReplyFilter::escape_timeout) << hex_bytes(c.bytes);
    EXPECT_EQ(filter.release(), c.bytes);
    EXPECT_EQ(filter.feed(c.then), c.then) << hex_bytes(c.bytes);
    EXPECT_EQ(filter.timeout(), std::nullopt);
  }
}

TEST(FilterAlways, AnEscBeforeAnAnswerGoesOnAndTheAnswerIsTaken) {
  StatusReplyFilter filter;
  filter.filter_always();
  EXPECT_EQ(filter.feed("\x1b\x1b[?62;22c"), "\x1b");
  EXPECT_EQ(filter.take_other_answers().size(), 1U);
  EXPECT_EQ(filter.feed("\x1bP\x1b_Gi=31;OK\x1b\\"), "\x1bP");
  EXPECT_EQ(filter.take_other_answers().size(), 1U);
}

TEST(FilterAlways, ItStaysOnWhateverTheQuestionsDo) {
  StatusReplyFilter filter;
  filter.filter_always();
  filter.expect();
  filter.stop_expecting();
  EXPECT_EQ(filter.feed("\x1b[?62;22c"), "");
  EXPECT_EQ(filter.take_other_answers().size(), 1U);
}

TEST(FilterQuestions, AfterTheQuestionsEverythingPassesAsBefore) {
  StatusReplyFilter filter;
  filter.expect();
  EXPECT_EQ(filter.feed("\x1b[?2;0;1000;1000S\x1b[?62;4c"), "\x1b[?62;4c");
  filter.stop_expecting();
  EXPECT_EQ(filter.feed("\x1b[?2;0;1000;1000S\x1b_Gi=31;OK\x1b\\"),
            "\x1b[?2;0;1000;1000S\x1b_Gi=31;OK\x1b\\");
  EXPECT_EQ(filter.timeout(), std::nullopt);
}

// Answers longer than any key --------------------------------------------------------------------------

TEST(LongAnswers, DeviceAttributesWithManyParametersEndTheRoundTrip) {
  // Parameters past the decoder's bound are dropped, not the sequence.
  for (const int count : {12, 31, 32, 33, 60}) {
    std::string da1 = "\x1b[?64";
    for (int i = 1; i < count; ++i) da1 += ";" + std::to_string(i);
    da1 += 'c';
    KeyDecoder decoder;
    const auto events = decoder.feed(da1 + "z");
    ASSERT_EQ(events.size(), 2U) << count;
    EXPECT_EQ(std::get<host::TerminalReply>(events[0]).kind, host::TerminalReply::Kind::device_attributes);
    EXPECT_EQ(std::get<pc::Keystroke>(events[1]).character, 'z');
    EXPECT_EQ(decoder.timeout(), std::nullopt);
  }
}

// Reading the answers -----------------------------------------------------------------------------------

TEST(AnswerReaders, KeyboardFlagsAndTextAreaSize) {
  EXPECT_EQ(host::keyboard_flags({Kind::keyboard_flags, "0"}), 0);
  EXPECT_EQ(host::keyboard_flags({Kind::keyboard_flags, "15"}), 15);
  EXPECT_EQ(host::keyboard_flags({Kind::keyboard_flags, ""}), 0);
  EXPECT_EQ(host::keyboard_flags({Kind::keyboard_flags, "1;2"}), std::nullopt);
  EXPECT_EQ(host::keyboard_flags({Kind::device_attributes, "1"}), std::nullopt);
  using host::TextAreaSize;
  EXPECT_EQ(host::text_area_size({Kind::window_report, "8;45;120"}), (TextAreaSize{45, 120}));
  EXPECT_EQ(host::text_area_size({Kind::window_report, "4;1035;1560"}), std::nullopt);
  EXPECT_EQ(host::text_area_size({Kind::window_report, "8;0;120"}), std::nullopt);
  EXPECT_EQ(host::text_area_size({Kind::window_report, "8;45"}), std::nullopt);
  EXPECT_EQ(host::text_area_size({Kind::device_attributes, "8;45;120"}), std::nullopt);
}

}  // namespace
