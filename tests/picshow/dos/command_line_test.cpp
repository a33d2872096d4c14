// The viewer's command line, adapter detection, texts and return codes.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "picshow/program/texts.h"
#include "tests/picshow/dos/dos_harness.h"
#include "tests/picshow/dos/linux_viewer.h"
#include "tests/picshow/dos/viewer_file.h"

namespace picshow::dos {
namespace {

using pc::video::Configuration;

// A text as DOS prints it: up to its dollar sign.
std::string printed(std::string_view text) {
  // Without a dollar sign find gives npos, and substr then takes the whole text.
  return std::string(text.substr(0, text.find('$')));
}

Picture plain_picture(std::uint16_t planes) {
  Picture picture{.width = 64, .height = 8, .planes = planes, .palette = standard_palette(), .pixels = {}};
  // Value 1 fits in a single plane, so the same pixels are valid for every plane count the cases
  // use.
  picture.pixels.assign(64 * 8, 1);
  return picture;
}

// These strings must stay above command_cases, which copies them during its own initialisation:
// within one source file such objects are initialised in order of definition.
const std::string version = printed(version_text);
const std::string help_and_version = printed(help_text) + version;
const std::string no_card = printed(no_graphics_card_text) + printed(help_text);
const std::string inappropriate = printed(inappropriate_card_text);

struct CommandCase {
  const char* name;
  Configuration configuration;
  // Together with the adapter this decides the mode: on a VGA four planes lead to 12h and eight to
  // 13h, while the CGA and Hercules take one plane only.
  std::uint16_t planes;
  const char* tail;
  // 0 when the picture was shown or a text was asked for, 1 when no usable card was found, 2 when
  // the picture cannot be shown.
  int return_code;
  std::string printed;
  // The adapter reached, told by the first mode set: 6 CGA, 10h EGA, 12h or 13h VGA; 0 when none was
  // set, -1 when the Hercules card was programmed (it has no BIOS mode of its own).
  int first_mode;
};

// Negative, so it cannot be mistaken for a BIOS mode number.
constexpr int hercules = -1;

// Leading blanks are skipped, and an option counts by its first four characters in either case:
// /VGAX acts as /VGA and /version as /VER, while /V and /XYZ match nothing and fall back to
// detection. A named adapter is taken without a check that it is there, so /vga on an EGA still
// asks for 13h.
const CommandCase command_cases[] = {
    {"empty_tail_detects_vga", Configuration::vga, 4, "", 0, "", 0x12},
    {"blanks_only_detect", Configuration::vga, 4, "     ", 0, "", 0x12},
    {"lower_case_option", Configuration::vga, 1, "/cga", 0, "", 0x06},
    {"mixed_case_option", Configuration::vga, 1, "/Cga", 0, "", 0x06},
    {"leading_blanks_skipped", Configuration::vga, 1, "   /CGA", 0, "", 0x06},
    {"ega_named_on_a_vga", Configuration::vga, 4, " /EGA", 0, "", 0x10},
    {"only_four_characters_compared", Configuration::ega, 4, "/VGAX", 0, "", 0x12},
    {"vga_named_on_an_ega_is_used", Configuration::ega, 8, "/vga", 0, "", 0x13},
    {"hercules_named_without_detection", Configuration::vga, 1, "/her", 0, "", hercules},
    {"short_option_detects", Configuration::vga, 4, "/V", 0, "", 0x12},
    {"slash_question_mark_detects", Configuration::vga, 4, "/?", 0, "", 0x12},
    {"unknown_option_detects", Configuration::ega, 4, "/XYZ", 0, "", 0x10},
    {"question_mark_prints_help_and_version", Configuration::vga, 4, "?", 0, help_and_version, 0},
    {"question_mark_with_more", Configuration::vga, 4, "  ?please", 0, help_and_version, 0},
    {"version", Configuration::vga, 4, "/VER", 0, version, 0},
    {"version_lower_case_with_more", Configuration::vga, 4, "/version", 0, version, 0},
    {"no_rom_taken_for_hercules", Configuration::cga, 1, "", 0, "", hercules},
    {"hercules_card_without_rom", Configuration::hercules, 1, "", 0, "", hercules},
    {"ega_bios_in_colour_mode", Configuration::ega, 4, "", 0, "", 0x10},
    {"ega_bios_in_mode_7_with_hercules", Configuration::ega_mono_hercules, 1, "", 0, "", hercules},
    {"ega_bios_in_mode_7_without_hercules", Configuration::ega_mono, 1, "", 1, no_card, 0},
    {"vga_in_mode_7_without_hercules", Configuration::vga_mono, 4, "", 1, no_card, 0},
    {"vga_bios_without_mode_11h", Configuration::vga_no_mode_11h, 4, "", 0, "", 0x10},
    {"vga_bios_with_mode_0fh_but_not_10h_takes_cga", Configuration::vga_no_modes_10h_11h, 1, "", 0, "", 0x06},
    {"vga_bios_with_mode_0fh_but_not_10h_refuses_planes", Configuration::vga_no_modes_10h_11h, 4, "", 2,
     inappropriate, 0},
    {"four_planes_refused_by_cga", Configuration::vga, 4, "/CGA", 2, inappropriate, 0},
    {"four_planes_refused_by_hercules", Configuration::vga, 4, "/HER", 2, inappropriate, 0},
    {"two_planes_refused_by_cga", Configuration::cga, 2, "/CGA", 2, inappropriate, 0},
    {"256_colours_refused_by_ega", Configuration::ega, 8, "", 2, inappropriate, 0},
    {"256_colours_refused_by_hercules", Configuration::hercules, 8, "", 2, inappropriate, 0},
};

// GoogleTest finds this overload through the namespace of CommandCase, so it has to stay beside
// the type. Failures then show the case's name instead of its raw bytes.
void PrintTo(const CommandCase& c, std::ostream* out) {
  *out << c.name;
}

class ViewerCommandLine : public testing::TestWithParam<CommandCase> {};

TEST_P(ViewerCommandLine, PrintsAndEndsAsTheOptionSays) {
  const CommandCase& c = GetParam();
  DosHarness harness(c.configuration);
  // Enter, as character and scan code. It is queued beforehand because nothing in the test can
  // press a key once the run has begun.
  harness.machine.keyboard.push({0x0D, 0x1C});
  const auto file = viewer_file(plain_picture(c.planes));
  const DosRun run = harness.run(file, c.tail);
  // The remaining results mean something only for a program that ran to its end, so a fault stops
  // the test here and is reported.
  ASSERT_TRUE(run.ended) << run.fault;
  EXPECT_EQ(run.return_code, c.return_code);
  EXPECT_EQ(run.printed, c.printed);
  EXPECT_EQ(harness.machine.standard_output, c.printed);

  // The Linux viewer gets the same configuration, tail and file. Comparing the two runs directly
  // also covers what the table does not list, such as the picture on the screen.
  const LinuxRun linux_run = run_linux_viewer(c.configuration, c.tail, file);
  EXPECT_EQ(run.return_code, linux_run.return_code);
  EXPECT_EQ(run.printed, linux_run.printed);
  EXPECT_EQ(run.shown.has_value(), linux_run.shown.has_value());
  // Both must hold a display before either is dereferenced; a mismatch has already been reported
  // by the line above. An empty string from the comparison means no differences.
  if (run.shown && linux_run.shown) {
    EXPECT_EQ(display_differences(*run.shown, *linux_run.shown), "");
  }

  // The card counts as programmed when the very first port write goes to 3BFh, its configuration
  // port. The empty check comes first because front() needs an element.
  const bool hercules_programmed = !run.port_writes.empty() && run.port_writes.front().port == 0x3BF;
  if (c.first_mode == hercules) {
    EXPECT_TRUE(hercules_programmed);
    EXPECT_TRUE(run.shown.has_value());
  } else if (c.first_mode == 0) {
    // Covers the help and version cases as well as the refusals: all of them have to finish before
    // any mode set or port write.
    EXPECT_TRUE(run.modes_set.empty()) << "the display is not touched";
    EXPECT_TRUE(run.port_writes.empty()) << "the display is not touched";
    EXPECT_FALSE(run.shown.has_value());
  } else {
    // Has to stop the test when no mode was set, since front() on an empty list is undefined.
    ASSERT_FALSE(run.modes_set.empty());
    EXPECT_EQ(run.modes_set.front(), c.first_mode);
    EXPECT_FALSE(hercules_programmed);
  }
}

// The names become part of the test names, so they must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Options, ViewerCommandLine, testing::ValuesIn(command_cases),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

// A picture of no planes is no picture for any adapter: the viewer says the file is damaged, as the
// Linux viewer does, before the display is touched.
TEST(ViewerUnsuitablePicture, CallsZeroPlanesDamagedOnEveryAdapter) {
  // The empty tail goes through detection; the others name an adapter and bypass it.
  for (const char* tail : {"", "/CGA", "/EGA", "/HER"}) {
    SCOPED_TRACE(tail);
    auto file = viewer_file(plain_picture(1));
    // The file is first built from a valid one-plane picture and only its plane count is then
    // overwritten, so the zero is the one thing wrong with it.
    put_header_word(file, 0x11, 0);
    DosHarness harness(Configuration::vga);
    const DosRun run = harness.run(file, tail);
    ASSERT_TRUE(run.ended) << run.fault;
    // An unsuitable adapter also returns 2, so only the printed text tells the two cases apart.
    EXPECT_EQ(run.return_code, 2);
    EXPECT_EQ(run.printed, printed(damaged_picture_text));
    EXPECT_TRUE(run.modes_set.empty());
    EXPECT_TRUE(run.port_writes.empty());
    const LinuxRun linux_run = run_linux_viewer(Configuration::vga, tail, file);
    EXPECT_EQ(run.return_code, linux_run.return_code);
    EXPECT_EQ(run.printed, linux_run.printed);
  }
}

}  // namespace
}  // namespace picshow::dos
