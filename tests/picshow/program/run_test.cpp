// What picshow prints and returns on each of its ways to an end.
#include <gtest/gtest.h>

#include <string>

#include "picshow/format/picture_writer.h"
#include "tests/picshow/program/picshow_rig.h"

namespace {

using pc::video::Configuration;
using picshow_test::PicshowRig;

// Compared byte for byte, line ends included. The same text is expected in two places: before the
// version text with code 0, and after the no-card message with code 1.
const std::string help =
    "       Command line display overrides:\r\n"
    "       /CGA - CGA card\r\n"
    "       /EGA - EGA card\r\n"
    "       /VGA - VGA and super VGA cards\r\n"
    "       /HER - Hercules monochrome card\r\n"
    "       /VER - Displays version information\r\n";
const std::string version_first_line =
    "This is a self executing picture created by Halcyon Mosaicry, from Velquorin\r\n";
const std::string version_last_line = "number of the software in this picture is 1.1.\r\n";

// Pixel i holds i modulo the number of colours, so every value fits the planes: with 4 planes a 64
// x 8 picture runs 0 to 15 and round again, 32 times over.
picshow::Picture picture(std::uint16_t width, std::uint16_t height, std::uint16_t planes) {
  picshow::Picture p{.width = width,
                     .height = height,
                     .planes = planes,
                     .palette = picshow::standard_palette(),
                     .pixels = {}};
  const unsigned colours = planes == 8 ? 256 : 1u << planes;
  // The width is widened to unsigned first; two 16-bit values would otherwise multiply as int,
  // which 65535 x 65535 overflows.
  for (unsigned i = 0; i < unsigned{width} * height; ++i)
    p.pixels.push_back(static_cast<std::uint8_t>(i % colours));
  return p;
}

// The version text: its first and last lines as they stand, the address line between them ending so.
void expect_version(const std::string& text) {
  // Without this a shorter text would make the subtractions below wrap round and substr throw.
  ASSERT_GE(text.size(), version_first_line.size() + version_last_line.size());
  EXPECT_EQ(text.substr(0, version_first_line.size()), version_first_line);
  EXPECT_EQ(text.substr(text.size() - version_last_line.size()), version_last_line);
  const std::string middle = text.substr(version_first_line.size(),
                                         text.size() - version_first_line.size() - version_last_line.size());
  // The first line end must also be the last thing in the middle part, which holds it to exactly
  // one line.
  EXPECT_EQ(middle.find("\r\n"), middle.size() - 2);
  // 15 is the length of the expected ending, its CR and LF counted.
  EXPECT_EQ(middle.substr(middle.size() - 15), ". The version\r\n");
}

TEST(Texts, VersionAndHelpEndTheProgramWithCode0BeforeAnyDetection) {
  // The monochrome EGA counts as no graphics card in the next test, so code 0 here shows that
  // these options are answered first. Each run gets a new rig because key_given is never reset.
  for (const Configuration configuration : {Configuration::vga, Configuration::ega_mono}) {
    PicshowRig version_rig(configuration);
    const auto version = version_rig.run(" /ver", {});
    EXPECT_EQ(version.code, 0);
    expect_version(version.output);

    PicshowRig help_rig(configuration);
    const auto help_and_version = help_rig.run(" ?anything at all", {});
    EXPECT_EQ(help_and_version.code, 0);
    // Stops the test on a short output, on which the substr below would throw.
    ASSERT_EQ(help_and_version.output.substr(0, help.size()), help);
    expect_version(help_and_version.output.substr(help.size()));
    EXPECT_FALSE(help_and_version.waited_for_key);
  }
}

TEST(Texts, NoGraphicsCardIsCode1WithTheHelp) {
  for (const Configuration configuration : {Configuration::vga_mono, Configuration::ega_mono}) {
    PicshowRig rig(configuration);
    const auto run = rig.run(" /V", picshow_test::picture_file(picture(16, 2, 1)));
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.output, "No graphics card available\r\n" + help);
    EXPECT_EQ(rig.machine.screen.video_mode, 7);
  }
}

// A picture the adapter cannot show: the message, code 2, and the display as it was, even where the
// option names a card that the machine does not have.
TEST(Texts, InappropriateCardIsCode2AndLeavesTheDisplay) {
  struct Case {
    const char* tail;
    Configuration configuration;
    std::uint16_t planes;
  };
  // An override in either letter case and an empty tail must all come to the same refusal.
  for (const Case& c : {Case{" /CGA", Configuration::vga, 4}, Case{" /HER", Configuration::vga, 4},
                        Case{" /cga", Configuration::cga, 2}, Case{"", Configuration::hercules, 4},
                        Case{" /EGA", Configuration::vga, 8}, Case{"", Configuration::ega, 8},
                        Case{" /her", Configuration::hercules, 8}}) {
    PicshowRig rig(c.configuration);
    // A marked cell, so that a cleared or redrawn screen cannot compare equal to the one before.
    rig.machine.screen.set_cell(3, 4, {'#', 0x4E});
    const pc::TextScreen before = rig.machine.screen;
    // Read apart from video_mode, which alone would not show a change to this register.
    const std::uint8_t hercules_mode = rig.machine.video.hercules.mode_control();
    const auto run = rig.run(c.tail, picshow_test::picture_file(picture(32, 4, c.planes)));
    EXPECT_EQ(run.code, 2) << c.tail;
    EXPECT_EQ(run.output, "Inappropriate video card.\r\n") << c.tail;
    EXPECT_FALSE(run.waited_for_key);
    EXPECT_EQ(rig.machine.screen.memory, before.memory);
    EXPECT_EQ(rig.machine.screen.video_mode, before.video_mode);
    EXPECT_EQ(rig.machine.video.hercules.mode_control(), hercules_mode);
  }
}

TEST(Texts, ShownIsCode0WithNothingPrintedAndTheKeyTaken) {
  PicshowRig rig;
  const auto run = rig.run("", picshow_test::picture_file(picture(64, 8, 4)));
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.output, "");
  EXPECT_TRUE(run.waited_for_key);
  // The rig pushes a single space at the first idle wait; an empty queue means picshow took it out
  // and did not merely see it.
  EXPECT_TRUE(rig.machine.keyboard.empty());
}

TEST(Texts, AFileThatHoldsNoPictureIsRefusedBeforeTheDisplayChanges) {
  PicshowRig rig;
  std::vector<std::uint8_t> file = picshow_test::picture_file(picture(64, 8, 4));
  file.resize(100);
  const auto run = rig.run(" /VGA", file);
  EXPECT_EQ(run.code, 2);
  // Code 2 also stands for an inappropriate card, so the message is what tells the two refusals
  // apart.
  EXPECT_EQ(run.output, "The picture in this file is damaged.\r\n");
  EXPECT_EQ(rig.machine.screen.video_mode, 3);
}

}  // namespace
