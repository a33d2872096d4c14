// The guard's rules as bytes in and bytes out, each case also cut into every pair of pieces; and the
// hostile outputs that overflow, corrupt or hang libvterm 0.1.4 run through the shell's screen.
#include "host/pty/vt_guard.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "host/pty/shell_screen.h"
#include "tests/host/tty/reference_terminal.h"

namespace {

std::string guarded(host::VtGuard& guard, const std::vector<std::string>& pieces) {
  std::string out;
  for (const std::string& piece : pieces) guard.feed(piece, [&](std::string_view part) { out += part; });
  return out;
}

std::string repeat(std::string_view text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// n parameters of 1, as CSI's parameter string.
std::string ones(int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += i == 0 ? "1" : ";1";
  return out;
}

struct Rule {
  const char* name;
  std::string in;
  std::string out;
};

const std::string fffd = "\xEF\xBF\xBD";

const Rule rules[] = {
    {"text_and_ordinary_sequences_pass", "ls\r\n\x1b[0m\x1b[01;34mbin\x1b[0m  \x1b[?2004h\x1b]0;t\x07\x1b[K",
     "ls\r\n\x1b[0m\x1b[01;34mbin\x1b[0m  \x1b[?2004h\x1b]0;t\x07\x1b[K"},
    {"sixteen_parameters_pass", "\x1b[" + ones(16) + "m", "\x1b[" + ones(16) + "m"},
    {"the_seventeenth_parameter_goes", "\x1b[" + ones(16) + ";4702111234474983745m",
     "\x1b[" + ones(16) + "m"},
    {"an_sgr_cut_after_its_colours", "\x1b[38;2;1;2;3;48;2;4;5;6;1;3;4;5;7;9;53m",
     "\x1b[38;2;1;2;3;48;2;4;5;6;1;3;4;5;7;9m"},
    {"an_sgr_cut_inside_a_colour_is_dropped", "a\x1b[" + ones(14) + ";38;2;1;2;3mb", "ab"},
    {"an_sgr_cut_inside_a_256_colour_is_dropped", "a\x1b[" + ones(15) + ";48;5;9mb", "ab"},
    {"an_sgr_cut_inside_a_colon_group_is_dropped", "a\x1b[" + ones(15) + ";4:3mb", "ab"},
    {"other_sequences_keep_sixteen", "\x1b[" + ones(20) + "H", "\x1b[" + ones(16) + "H"},
    {"sub_parameters_count", "\x1b[" + repeat("1:", 16) + "1m", ""},
    {"a_large_parameter_is_clamped", "\x1b[99999999999999999999C", "\x1b[65535C"},
    {"the_largest_parameter_passes", "\x1b[65535;0000000000000000000007H",
     "\x1b[65535;0000000000000000000007H"},
    {"sub_parameters_pass", "\x1b[4:3m\x1b[38:2::1:2:3m", "\x1b[4:3m\x1b[38:2::1:2:3m"},
    {"a_utf8_c1_becomes_its_7_bit_form", "ab\xC2\x84\x1bH",
     "ab\x1b"
     "D\x1bH"},
    {"a_utf8_csi_is_read_as_one", "\xC2\x9B" + ones(17) + "m", "\x1b[" + ones(16) + "m"},
    {"a_utf8_osc_is_an_osc",
     "\xC2\x9D"
     "0;t\x07",
     "\x1b]0;t\x07"},
    {"a_utf8_st_ends_a_string", "\x1b]0;t\xC2\x9Cx", "\x1b]0;t\x1b\\x"},
    {"apc_is_dropped", "\x1b_Gf=1;AAAA\x1b\\x\xC2\x9Fhidden\xC2\x9Cy", "xy"},
    {"sos_and_pm_are_dropped", "\x1bXa\nb\x1b\\x\x1b^c\x1b\\y", "xy"},
    {"an_escape_ends_a_dropped_string", "\x1b_junk\x1b[1mx", "\x1b[1mx"},
    {"a_raw_c1_byte_passes_as_libvterm_shows_it",
     "\x84\x9b"
     "5C",
     "\x84\x9b"
     "5C"},
    {"a_character_cut_by_a_control_is_replaced", "\xC2\x1b[m\x84", fffd + "\x1b[m\x84"},
    // libvterm's decoder would write two code points for the A and for the second lead.
    {"a_character_cut_by_text_is_replaced",
     "\xC2"
     "A\xE2\x94\xC3\xA9",
     fffd + "A" + fffd + "\xC3\xA9"},
    {"a_character_cut_by_0xfe_is_replaced", "\xC2\xFE\x84", fffd + "\xFE\x84"},
    {"beyond_unicode_is_replaced", "\xF8\x88\x80\x80\x80\xF4\x90\x80\x80", fffd + fffd},
    {"unicode_passes", "\xF0\x9F\x98\x80\xE2\x94\x80\xC3\xA9", "\xF0\x9F\x98\x80\xE2\x94\x80\xC3\xA9"},
    {"rep_after_ascii_passes", "a\x1b[5b", "a\x1b[5b"},
    {"rep_after_ascii_is_at_most_a_screen", "a\x1b[99999b", "a\x1b[2000b"},
    {"rep_without_a_character_is_dropped", "\x1b[5b\n\x1b[3b", "\n"},
    {"rep_after_a_sequence_is_dropped", "a\x1b[m\x1b[5b", "a\x1b[m"},
    {"rep_after_another_character_writes_it", "\xE2\x94\x80\x1b[3b", repeat("\xE2\x94\x80", 4)},
    {"rep_of_another_character_is_at_most_a_row", "\xC3\xA9\x1b[200b", repeat("\xC3\xA9", 81)},
    {"rep_after_zero_width_writes_it", "\xE2\x80\x8B\x1b[b", repeat("\xE2\x80\x8B", 2)},
    {"a_cancelled_csi_goes", "\x1b[" + ones(20) + "\x1b[mx\x1b[12\x18y", "\x1b[mx\x18y"},
    {"a_control_inside_a_csi_goes_first", "\x1b[5\n;5H", "\n\x1b[5;5H"},
    {"libvterm_skips_high_bytes_inside_an_escape", "\x1b\xFF[" + ones(17) + "m", "\x1b[" + ones(16) + "m"},
    {"an_invalid_csi_goes_with_its_byte", "\x1b[1?hx\x1b[1\xC2\x84y", "hx\x84y"},
    {"strings_pass", "\x1bP$qm\x1b\\\x1b]2;a\nb\x1b\\", "\x1bP$qm\x1b\\\x1b]2;a\nb\x1b\\"},
    {"a_request_libvterm_misanswers_is_dropped", "\x1bP$qzz\x1b\\x\x1bP$q" + std::string(300, 'm') + "\x07y",
     "xy"},
    {"other_dcs_go_but_their_controls", "\x1bPq#0;2;0;0;0~-\r\n\x1b\\\x1bP$q\"q\x1b\\",
     "\r\n\x1bP$q\"q\x1b\\"},
    {"an_escape_inside_a_string_begins_a_sequence", "\x1b]0;t\x1b[" + ones(17) + "m",
     "\x1b]0;t\x1b[" + ones(16) + "m"},
    {"nul_and_del_inside_a_csi_pass",
     std::string("\x1b[3\x7f\x00"
                 "1m",
                 7),
     std::string("\x1b[3\x7f\x00"
                 "1m",
                 7)},
};

class GuardRules : public testing::TestWithParam<Rule> {};

TEST_P(GuardRules, Whole) {
  host::VtGuard guard(80, 25);
  EXPECT_EQ(guarded(guard, {GetParam().in}), GetParam().out);
}

TEST_P(GuardRules, InAnyTwoPieces) {
  const std::string& in = GetParam().in;
  for (std::size_t cut = 1; cut < in.size(); ++cut) {
    host::VtGuard guard(80, 25);
    EXPECT_EQ(guarded(guard, {in.substr(0, cut), in.substr(cut)}), GetParam().out) << "cut at " << cut;
  }
}

TEST_P(GuardRules, ByteByByte) {
  host::VtGuard guard(80, 25);
  std::vector<std::string> bytes;
  for (char c : GetParam().in) bytes.emplace_back(1, c);
  EXPECT_EQ(guarded(guard, bytes), GetParam().out);
}

std::string rule_name(const testing::TestParamInfo<Rule>& rule) {
  return rule.param.name;
}
INSTANTIATE_TEST_SUITE_P(VtGuard, GuardRules, testing::ValuesIn(rules), rule_name);

TEST(VtGuard, ClampsTheRestoredCursorOnlyAfterTheScreenShrank) {
  host::VtGuard guard(80, 25);
  EXPECT_EQ(guarded(guard, {"\x1b"
                            "8\x1b[?1049l"}),
            "\x1b"
            "8\x1b[?1049l");
  guard.set_size(40, 25);
  EXPECT_EQ(guarded(guard, {"\x1b"
                            "8",
                            "\x1b[?1049l"}),
            "\x1b"
            "8\x1b[0n\x1b[?1049l\x1b[0n");
  // A cursor saved on the new screen is on it.
  EXPECT_EQ(guarded(guard, {"\x1b"
                            "7\x1b"
                            "8"}),
            "\x1b"
            "7\x1b"
            "8");
  guard.set_size(100, 30);
  EXPECT_EQ(guarded(guard, {"\x1b"
                            "8"}),
            "\x1b"
            "8");
}

TEST(VtGuard, RepeatsAtMostTheScreenItIsGiven) {
  host::VtGuard guard(10, 3);
  EXPECT_EQ(guarded(guard, {"a\x1b[31b"}), "a\x1b[30b");
  EXPECT_EQ(guarded(guard, {"\xC3\xA9\x1b[31b"}), repeat("\xC3\xA9", 11));
}

TEST(VtGuard, MarksRunsOfPlainLinesLongerThanTwoScreens) {
  // Marked: printable ASCII, CR and LF with more line feeds than twice the rows, in the ground state,
  // apart from what stands around them. Not marked: as many line feeds or fewer, a run that a tab or a
  // UTF-8 character breaks, and text inside a sequence's string.
  const std::string lines = repeat("ab\r\n", 7);
  const std::string fewer = repeat("ab\r\n", 6);
  struct Case {
    std::string in;
    std::vector<std::string> marked;
  };
  const Case cases[] = {
      {"\x1b[31m" + lines + "\x1b[m", {lines}},
      {"x" + lines, {"x" + lines}},
      {fewer, {}},
      {fewer + "\t" + fewer, {}},
      {fewer + "\xC3\xA9" + fewer, {}},
      {"\x1b]0;" + lines + "\x07", {}},
      {lines + "\x1b[K" + lines, {lines, lines}},
  };
  for (const Case& c : cases) {
    host::VtGuard guard(10, 3);
    std::string out;
    std::vector<std::string> marked;
    guard.feed(c.in, [&](std::string_view piece, host::VtGuard::Piece kind) {
      out += piece;
      if (kind == host::VtGuard::Piece::plain_lines) marked.emplace_back(piece);
    });
    EXPECT_EQ(out, c.in);
    EXPECT_EQ(marked, c.marked) << testing::PrintToString(c.in);
  }
}

// The hostile outputs through the shell's screen: libvterm must live, its cursor stay on the screen,
// and what follows must show where it belongs.
class HostileOutput : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    screen_ = host::ShellScreen::create(pc::text_columns, pc::text_rows, error);
    ASSERT_TRUE(screen_) << error;
  }
  // libvterm's own cursor, from its cursor position report (CPR, 1-based), which it does not clamp:
  // CAN first ends whatever sequence the output left open.
  void expect_cursor_on_screen() {
    (void)screen_->take_replies();
    screen_->feed("\x18\x1b[6n");
    const std::string reply = screen_->take_replies();
    const std::size_t csi = reply.rfind("\x1b[");
    ASSERT_NE(csi, std::string::npos) << "no report";
    int row = 0;
    int column = 0;
    ASSERT_EQ(std::sscanf(reply.c_str() + csi, "\x1b[%d;%dR", &row, &column), 2) << reply;
    EXPECT_GE(row, 1);
    EXPECT_LE(row, pc::text_rows);
    EXPECT_GE(column, 1);
    EXPECT_LE(column, pc::text_columns);
  }
  char32_t shown(int column, int row) {
    screen_->settle();
    return screen_->cell(column, row).text[0];
  }
  std::unique_ptr<host::ShellScreen> screen_;
};

TEST_F(HostileOutput, SeventeenParametersSetThePenOfSixteen) {
  screen_->feed("\x1b[1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;4702111234474983745mA");
  screen_->settle();
  EXPECT_EQ(screen_->cell(0, 0).text[0], U'A');
  EXPECT_TRUE(screen_->cell(0, 0).style.bold);
}

TEST_F(HostileOutput, APlausibleLongSgrKeepsItsColours) {
  screen_->feed("\x1b[38;2;1;2;3;48;2;4;5;6;1;3;4;5;7;9;53mA");
  screen_->settle();
  const host::CellStyle& style = screen_->cell(0, 0).style;
  EXPECT_EQ(style.foreground, host::CellColour::direct({1, 2, 3}));
  EXPECT_EQ(style.background, host::CellColour::direct({4, 5, 6}));
  EXPECT_TRUE(style.bold && style.italic && style.underline && style.blink && style.inverse);
}

TEST_F(HostileOutput, AUtf8C1IsIndexAndATabStopStaysOnTheScreen) {
  // U+0084 is IND: a line down; the tab stop is set in column 0 and a tab goes to the next, 8.
  screen_->feed("\xC2\x84\x1bH");
  expect_cursor_on_screen();
  EXPECT_EQ(screen_->cursor_row(), 1);
  EXPECT_EQ(screen_->cursor_column(), 0);
  screen_->feed("\tX");
  EXPECT_EQ(shown(8, 1), U'X');
}

TEST_F(HostileOutput, AFloodOfC1KeepsTheCursorHome) {
  // PAD (U+0080) does nothing; HTS and TBC then work in column 0.
  screen_->feed(repeat("\xC2\x80", 1000) + "\x1bH\x1b[0g" + repeat("\xC2\x88", 1000) + "A");
  expect_cursor_on_screen();
  EXPECT_EQ(shown(0, 0), U'A');
}

TEST_F(HostileOutput, RepAfterAZeroWidthCharacterEnds) {
  screen_->feed("\xE2\x80\x8B\x1b[b");
  screen_->feed("\x1b[bX");
  expect_cursor_on_screen();
  EXPECT_EQ(shown(0, 0), U'X');
}

TEST_F(HostileOutput, ADcsCutBetweenWritesIsNoRequest) {
  // libvterm takes a string's last write for all of it: cut after "P", this DCS would read "$qzz",
  // which it misanswers. Cut anywhere, only the request it knows is answered, once.
  const std::string output = "\x1bPP$qzz\x1b\\x\x1bP$qm\x1b\\";
  for (std::size_t cut = 0; cut <= output.size(); ++cut) {
    SetUp();
    screen_->feed(output.substr(0, cut));
    screen_->feed(output.substr(cut));
    EXPECT_EQ(screen_->take_replies(), "\x1bP1$rm\x1b\\") << cut;
  }
}

TEST_F(HostileOutput, RandomBytesLeaveTheCursorOnTheScreen) {
  std::mt19937 random(20240611);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> length(1, 300);
  for (int feed = 0; feed < 2000; ++feed) {
    std::string bytes(static_cast<std::size_t>(length(random)), '\0');
    for (char& c : bytes) c = static_cast<char>(byte(random));
    screen_->feed(bytes);
    ASSERT_NO_FATAL_FAILURE(expect_cursor_on_screen()) << "feed " << feed;
  }
}

}  // namespace

namespace {

// Ordinary traffic that the guard leaves alone, in pieces: the guarded screen is libvterm's own, fed bare.
const char* const ordinary_traffic[] = {
    // ls --color
    "total 8\r\ndrwxr-xr-x 2 root root 4096 \x1b[0m\x1b[01;34mbin\x1b[0m\r\n-rwxr-xr-x 1 root root 12 "
    "\x1b[01;32mrun.sh\x1b[0m\r\n\x1b[40;31;01mbroken\x1b[0m -> \x1b[40;31;01mnowhere\x1b[0m\r\n",
    // vim: the alternate screen, a scroll region, insert and delete lines, the cursor's shape
    "\x1b[?1049h\x1b[22;0;0t\x1b[?1h\x1b=\x1b[H\x1b[2J\x1b[1;24r\x1b[?12h\x1b[?12l\x1b[27m\x1b[23m\x1b["
    "29m\x1b[m"
    "\x1b[H\x1b[2J\x1b[?25l\x1b[1;1H\x1b[38;5;130m  1 \x1b[mline one\r\n\x1b[94m~                   \x1b[m"
    "\x1b[24;63H1,1\x1b[11CAll\x1b[1;5H\x1b[?25h\x1b[2 q\x1b[1;24r\x1b[1;1H\x1b[L\x1b[M\x1b[r\x1b[3;5H\x1b[K"
    "\x1b[?1l\x1b>\x1b[?1049l\x1b[23;0;0t",
    // less: standout, underline, reverse search hits, the prompt at the bottom
    "\x1b[?1049h\x1b[?1h\x1b=\rsome \x1b[1mbold\x1b[22m and "
    "\x1b[4munder\x1b[24mlined\r\n\x1b[7mhit\x1b[27m\r\n"
    "\x1b[K\x1b[24;1H\x1b[7m(END)\x1b[27m\x1b[K\r\x1b[K\x1b[?1l\x1b>\x1b[?1049l",
    // a prompt with a title, 24-bit colours, wide and combining characters, tabs and REP after ASCII
    "\x1b]0;user@host: ~\x07\x1b[38;2;255;128;0muser\x1b[m:\x1b[38:5:33m~\x1b[m$ \xe4\xb8\xad\xe6\x96\x87 "
    "e\xcc\x81\tx\x1b[5b\x1b[3D\x1b[1P\x1b[2@\x1b[10G|",
};

TEST(VtGuard, LeavesOrdinaryTrafficAsLibvtermWouldHaveIt) {
  for (const char* traffic : ordinary_traffic) {
    const std::string bytes = traffic;
    host::VtGuard guard(pc::text_columns, pc::text_rows);
    std::vector<std::string> pieces;
    for (std::size_t at = 0; at < bytes.size(); at += 7) pieces.push_back(bytes.substr(at, 7));
    EXPECT_EQ(guarded(guard, pieces), bytes);

    std::string error;
    const std::unique_ptr<host::ShellScreen> screen =
        host::ShellScreen::create(pc::text_columns, pc::text_rows, error);
    ASSERT_TRUE(screen) << error;
    tty_test::ReferenceTerminal bare(pc::text_columns, pc::text_rows, true);
    // libvterm fed bare in one piece: in several, it loses a character that a piece cuts, which the
    // guard keeps for the next.
    bare.feed(bytes);
    for (const std::string& piece : pieces) screen->feed(piece);
    screen->settle();
    for (int row = 0; row < pc::text_rows; ++row)
      for (int column = 0; column < pc::text_columns; ++column) {
        const host::FrameCell& cell = screen->cell(column, row);
        const tty_test::ShownCell expected = bare.cell(column, row);
        if (cell.width == host::CellWidth::wide_right) continue;
        const char32_t first = expected.text.empty() ? U'\0' : expected.text[0];
        ASSERT_EQ(cell.text[0], first) << column << ',' << row;
        ASSERT_EQ(cell.style.bold, expected.bold) << column << ',' << row;
        ASSERT_EQ(cell.style.inverse, expected.reverse) << column << ',' << row;
        ASSERT_EQ(cell.style.underline, expected.underline) << column << ',' << row;
      }
  }
}

}  // namespace
