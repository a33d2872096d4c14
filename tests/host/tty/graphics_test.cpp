// How the terminal's answers about pixels are read, where a picture goes, and what the encoders send:
// each image decoded back to its pixels by an independent reader (base64 and kitty's framing, a small
// sixel reader written from the VT330/VT340 manual, zlib's inflate, ImageMagick for iTerm's file where it
// is there).
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/tty/control_sequences.h"
#include "host/tty/font_cells.h"
#include "host/tty/graphics_encoder.h"
#include "host/tty/graphics_layout.h"
#include "host/tty/graphics_protocol.h"
#include "host/tty/graphics_screen.h"
#include "host/tty/kitty_graphics.h"
#include "host/tty/sixel.h"
#include "host/tty/status_reply.h"
#include "pc/machine.h"
#include "pc/virtual_clock.h"
#include "tests/host/tty/image_decoders.h"

namespace {

using image_test::base64_decoded;
using image_test::sixel_decoded;
using image_test::SixelImage;

using host::CellBox;
using host::CellSize;
using host::GraphicsAnswers;
using host::GraphicsChoice;
using host::GraphicsProtocol;
using host::GraphicsSetting;

// The reports ---------------------------------------------------------------------------------------

TEST(GraphicsAnswers, KittysAnswerIsReadForOurImageOnly) {
  const struct {
    std::string_view body;
    std::optional<bool> ok;
  } cases[] = {
      {"i=31;OK", true},          {"i=31,p=0;OK", true},     {"i=31;ENOTSUPPORTED:no such format", false},
      {"i=31;EINVAL:bad", false}, {"i=32;OK", std::nullopt}, {"i=31", std::nullopt},
      {"i=3x;OK", std::nullopt},  {";OK", std::nullopt},     {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(host::kitty_query_answer(c.body, 31), c.ok) << c.body;
}

TEST(GraphicsAnswers, SixelIsAttributeFourOfDa1NeverItsClass) {
  const struct {
    std::string_view parameters;
    bool sixel;
  } cases[] = {
      {"63;1;2;4;6;9;15;22", true},  // xterm -ti vt340
      {"62;4", true},
      {"65;1;9", false},  // xterm's default
      {"62;22", false},   // tmux without sixel
      {"4", false},       // a class of 4 is not the attribute
      {"62;14;44", false},
      {"62;;4", true},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(host::attributes_name_sixel(c.parameters), c.sixel) << c.parameters;
}

TEST(GraphicsAnswers, PixelReportsAreReadOnlyWhenSane) {
  const struct {
    std::string_view parameters;
    std::optional<std::array<int, 3>> report;
  } cases[] = {
      {"6;20;10", std::array{6, 20, 10}}, {"4;500;800", std::array{4, 500, 800}},
      {"8;25;80", std::nullopt},  // characters, not pixels
      {"6;0;10", std::nullopt},           {"6;20", std::nullopt},
      {"6;20;10;1", std::nullopt},        {"6;20;x", std::nullopt},
      {"6;999999999;10", std::nullopt},   {"6;;10", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto report = host::pixel_report(c.parameters);
    ASSERT_EQ(report.has_value(), c.report.has_value()) << c.parameters;
    if (report) {
      EXPECT_EQ(report->kind, (*c.report)[0]);
      EXPECT_EQ(report->height_px, (*c.report)[1]);
      EXPECT_EQ(report->width_px, (*c.report)[2]);
    }
  }
}

TEST(GraphicsAnswers, TheCellSizeComesFromItsReportElseFromTheTextArea) {
  GraphicsAnswers answers;
  EXPECT_EQ(host::cell_size(answers, 80, 25), std::nullopt);
  answers.area_width_px = 1600;
  answers.area_height_px = 1000;
  EXPECT_EQ(host::cell_size(answers, 80, 25), (CellSize{20, 40}));
  EXPECT_EQ(host::cell_size(answers, 0, 25), std::nullopt);
  answers.area_width_px = 40;  // fewer pixels than columns: no size
  EXPECT_EQ(host::cell_size(answers, 80, 25), std::nullopt);
  answers.cell_width_px = 9;
  answers.cell_height_px = 18;
  EXPECT_EQ(host::cell_size(answers, 80, 25), (CellSize{9, 18}));
}

TEST(GraphicsAnswers, TheSettingWinsElseTheAnswersElseSymbols) {
  const GraphicsAnswers none{};
  const GraphicsAnswers kitty{.kitty = true};
  const GraphicsAnswers sixel{.sixel = true};
  const GraphicsAnswers both{.kitty = true, .sixel = true};
  using host::FontCells;
  const struct {
    GraphicsSetting setting;
    GraphicsAnswers answers;
    bool tmux;
    GraphicsChoice choice;
  } cases[] = {
      {GraphicsSetting::ask, none, false, {GraphicsProtocol::symbols, FontCells::stand_ins}},
      {GraphicsSetting::ask, kitty, false, {GraphicsProtocol::kitty, FontCells::pixels}},
      {GraphicsSetting::ask, sixel, false, {GraphicsProtocol::sixel, FontCells::pixels}},
      {GraphicsSetting::ask, both, false, {GraphicsProtocol::kitty, FontCells::pixels}},
      {GraphicsSetting::ask, kitty, true, {GraphicsProtocol::symbols, FontCells::stand_ins}},
      {GraphicsSetting::ask, both, true, {GraphicsProtocol::sixel, FontCells::pixels}},
      {GraphicsSetting::kitty, none, true, {GraphicsProtocol::kitty, FontCells::pixels}},
      {GraphicsSetting::sixel, kitty, false, {GraphicsProtocol::sixel, FontCells::pixels}},
      {GraphicsSetting::iterm, none, false, {GraphicsProtocol::iterm, FontCells::pixels}},
      {GraphicsSetting::symbols, both, false, {GraphicsProtocol::symbols, FontCells::symbols}},
      {GraphicsSetting::stand_ins, both, false, {GraphicsProtocol::symbols, FontCells::stand_ins}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(host::choose_graphics(c.setting, c.answers, c.tmux), c.choice)
        << static_cast<int>(c.setting) << " tmux " << c.tmux;
}

TEST(GraphicsAnswers, TheFilterTakesOutThePixelAnswersAndLetsKeysAndDa1Through) {
  // kitty's answers, a key typed meanwhile (Up), the keyboard flags and the text area for the key
  // decoder, then DA1, which is read and passed on.
  const std::string input = std::string("\x1b[?1u") + "\x1b_Gi=31;OK\x1b\\" + "\x1b[A" + "\x1b[6;20;10t" +
                            "\x1b[8;25;80t" + "\x1b[4;500;800t" + "\x1b[?62;4c" + "z";
  for (std::size_t split = 0; split <= input.size(); ++split) {
    host::StatusReplyFilter filter;
    filter.expect();
    std::string passed = filter.feed(std::string_view(input).substr(0, split));
    passed += filter.feed(std::string_view(input).substr(split));
    EXPECT_EQ(passed, "\x1b[?1u\x1b[A\x1b[8;25;80t\x1b[?62;4cz") << split;
    using Kind = host::TerminalAnswer::Kind;
    const std::vector<host::TerminalAnswer> expected = {{Kind::kitty_graphics, "i=31;OK"},
                                                        {Kind::window_report, "6;20;10"},
                                                        {Kind::window_report, "4;500;800"},
                                                        {Kind::device_attributes, "62;4"}};
    EXPECT_EQ(filter.take_other_answers(), expected) << split;
  }
}

TEST(GraphicsAnswers, TheLargestSixelIsReadFromXtsmgraphicsOnly) {
  using host::SixelGeometry;
  const struct {
    std::string_view parameters;
    std::optional<SixelGeometry> geometry;
  } cases[] = {
      {"2;0;1000;1000", SixelGeometry{1000, 1000}},  // xterm's most allowed
      {"2;0;1000;855", SixelGeometry{1000, 855}},    // xterm's current, within its window
      {"2;0;10000;10000", SixelGeometry{10000, 10000}},
      {"2;3;0", std::nullopt},        // failure
      {"2;2;0;0", std::nullopt},      // an error in the action
      {"1;0;1024", std::nullopt},     // the colour registers
      {"3;0;800;480", std::nullopt},  // ReGIS
      {"2;0;0;480", std::nullopt},
      {"2;0;1000", std::nullopt},
      {"2;0;1000;1000;1", std::nullopt},
      {"2;0;1000;x", std::nullopt},
      {"2;0;999999999;10", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(host::sixel_geometry(c.parameters), c.geometry) << c.parameters;
}

TEST(GraphicsAnswers, TheSixelLimitIsTheLargerAnswerElseXtermsDefault) {
  using Kind = host::TerminalAnswer::Kind;
  const struct {
    const char* what;
    std::vector<std::string_view> answers;
    host::PixelLimit limit;
  } cases[] = {
      {"none: xterm's default", {}, {1000, 1000}},
      {"xterm: the most allowed, then the current in a small window",
       {"2;0;2000;1500", "2;0;480;312"},
       {2000, 1500}},
      {"only the current", {"2;3;0", "2;0;800;480"}, {800, 480}},
      {"errors only", {"2;2;0", "2;3;0"}, {1000, 1000}},
  };
  for (const auto& c : cases) {
    GraphicsAnswers answers;
    for (const std::string_view body : c.answers)
      host::note_graphics_answer({Kind::graphics_attributes, std::string(body)}, answers);
    EXPECT_EQ(host::picture_limit(GraphicsProtocol::sixel, answers), c.limit) << c.what;
    // kitty and iTerm scale the image to the cells they are told: no limit of ours.
    EXPECT_EQ(host::picture_limit(GraphicsProtocol::kitty, answers), host::PixelLimit{}) << c.what;
    EXPECT_EQ(host::picture_limit(GraphicsProtocol::iterm, answers), host::PixelLimit{}) << c.what;
  }
}

TEST(GraphicsAnswers, TheLargestSixelIsAskedWhereSixelMayBeUsed) {
  const std::string_view kitty_query = host::control::query_kitty_graphics;
  const std::string_view sixel_limit = host::control::query_sixel_limit;
  const struct {
    GraphicsSetting setting;
    bool parses_strings;
    bool kitty, sixel;
  } cases[] = {
      {GraphicsSetting::ask, true, true, true},         {GraphicsSetting::ask, false, false, true},
      {GraphicsSetting::sixel, true, false, true},      {GraphicsSetting::kitty, true, false, false},
      {GraphicsSetting::iterm, true, false, false},     {GraphicsSetting::symbols, true, false, false},
      {GraphicsSetting::stand_ins, true, false, false},
  };
  for (const auto& c : cases) {
    const std::string questions = host::graphics_questions(c.setting, c.parses_strings);
    EXPECT_EQ(questions.find(kitty_query) != std::string::npos, c.kitty) << static_cast<int>(c.setting);
    EXPECT_EQ(questions.find(sixel_limit) != std::string::npos, c.sixel) << static_cast<int>(c.setting);
    // Without strings no APC or DCS goes out at all.
    if (!c.parses_strings) {
      EXPECT_EQ(questions.find("\x1b_"), std::string::npos);
      EXPECT_EQ(questions.find("\x1bP"), std::string::npos);
    }
  }
}

// Where the picture goes -----------------------------------------------------------------------------

TEST(GraphicsLayout, ThePictureIsTheLargest4To3BoxThatFitsCentred) {
  const struct {
    int columns, rows;
    CellSize cell;
    bool image;
    CellBox box;
  } cases[] = {
      // 24 rows of 20 pixels are 480: 640 wide is 64 columns of 10, from column 8.
      {80, 25, {10, 20}, true, {8, 0, 64, 24}},
      // Symbols may use the last row: 500 high, 666.7 wide is 67 columns.
      {80, 25, {10, 20}, false, {6, 0, 67, 25}},
      // 49 rows of 16 are 784: 1045.3 wide is 131 columns of 8.
      {200, 50, {8, 16}, true, {34, 0, 131, 49}},
      // Tall: 640 wide makes 480 high, 30 rows of 16, centred in 59.
      {80, 60, {8, 16}, true, {0, 14, 80, 30}},
      // Square cells on 80 x 25: 24 rows of 10 are 240, 320 wide, 32 columns.
      {80, 25, {10, 10}, true, {24, 0, 32, 24}},
      // Nothing to fit into still gives one cell.
      {1, 1, {10, 20}, true, {0, 0, 1, 1}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(host::fit_picture(c.columns, c.rows, c.cell, c.image), c.box) << c.columns << "x" << c.rows;
}

TEST(GraphicsLayout, ASixelKeepsWithinTheTerminalsLargestImage) {
  using host::PixelLimit;
  const struct {
    const char* what;
    int columns, rows;
    CellSize cell;
    PixelLimit limit;
    CellBox box;
  } cases[] = {
      // xterm -geometry 120x45 with cells of 13 x 23: unbounded 104 x 44 cells, 1352 x 1012 pixels.
      {"no limit", 120, 45, {13, 23}, {}, {8, 0, 104, 44}},
      // Within 1000 x 1000: 76 columns (988) decide, 32 rows (736) keep 4:3; centred on the screen.
      {"xterm's default", 120, 45, {13, 23}, {1000, 1000}, {22, 6, 76, 32}},
      // A limit that the screen does not reach changes nothing.
      {"foot's 10000 x 10000", 120, 45, {13, 23}, {10000, 10000}, {8, 0, 104, 44}},
      // A short limit: 20 rows of 23 (460) decide, 613 wide is 47 columns.
      {"a short one", 120, 45, {13, 23}, {1000, 470}, {36, 12, 47, 20}},
      // A limit below one cell still leaves one cell.
      {"below a cell", 80, 25, {10, 20}, {5, 5}, {39, 11, 1, 1}},
  };
  for (const auto& c : cases) {
    const CellBox box = host::fit_picture(c.columns, c.rows, c.cell, true, c.limit);
    EXPECT_EQ(box, c.box) << c.what;
    if (c.limit.width_px >= c.cell.width_px && c.limit.width_px > 0) {
      EXPECT_LE(box.columns * c.cell.width_px, c.limit.width_px) << c.what;
      EXPECT_LE(box.rows * c.cell.height_px, c.limit.height_px) << c.what;
    }
  }
}

TEST(GraphicsLayout, TheSixelsPixelsKeepWithinTheLimit) {
  // The picture of picshow's VGA mode on a large xterm: the sixel that goes out, read back by an
  // independent reader, is within the limit; without a limit told, within xterm's 1000 x 1000.
  pc::VirtualClock clock;
  pc::Machine machine(clock);
  machine.set_video_mode(0x12);
  const host::AdapterPicture picture = host::adapter_picture(machine.video);
  const struct {
    host::GraphicsScreen screen;
    host::PixelLimit limit;
  } cases[] = {
      {host::GraphicsScreen(GraphicsProtocol::sixel, host::ColourDepth::direct), {1000, 1000}},
      {host::GraphicsScreen(GraphicsProtocol::sixel, host::ColourDepth::direct, {640, 400}), {640, 400}},
  };
  for (auto c : cases) {
    std::string out;
    c.screen.write_frame(picture, 120, 45, {13, 23}, out);
    const SixelImage image = sixel_decoded(out);
    EXPECT_GT(image.width, c.limit.width_px / 2);
    EXPECT_LE(image.width, c.limit.width_px);
    EXPECT_LE(image.height, c.limit.height_px);
  }
}

// Every mode fills the same 4:3 screen: kitty is told the mode's pixels and the cells to scale them to,
// chafa scales them for sixel. A pixel's shape on the screen (its height over its width) follows.
TEST(GraphicsLayout, EveryGraphicsModeFillsTheSame4To3Screen) {
  using pc::Port;
  const struct {
    const char* mode;
    pc::video::Configuration configuration;
    std::uint8_t number;  // the BIOS mode; Hercules graphics is set by its ports
    int width, height;
    double pixel_aspect;  // (480 / height) / (640 / width)
  } cases[] = {
      {"CGA 6", pc::video::Configuration::vga, 0x06, 640, 200, 2.4},
      {"EGA 10h", pc::video::Configuration::vga, 0x10, 640, 350, 480.0 / 350.0},
      {"VGA 12h", pc::video::Configuration::vga, 0x12, 640, 480, 1.0},
      {"VGA 13h", pc::video::Configuration::vga, 0x13, 320, 200, 1.2},
      {"Hercules", pc::video::Configuration::hercules, 0, 720, 348, (480.0 / 348.0) / (640.0 / 720.0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    pc::VirtualClock clock;
    pc::Machine machine(clock);
    machine.set_video_configuration(c.configuration);
    if (c.number != 0) {
      machine.set_video_mode(c.number);
    } else {
      machine.out(Port::hercules_configuration, 0x01);  // graphics allowed
      machine.out(Port::hercules_mode_control, 0x0A);   // graphics, video on
    }
    const host::AdapterPicture picture = host::adapter_picture(machine.video);
    ASSERT_EQ(picture.width, c.width);
    ASSERT_EQ(picture.height, c.height);
    for (const GraphicsProtocol protocol : {GraphicsProtocol::kitty, GraphicsProtocol::sixel}) {
      host::GraphicsScreen graphics(protocol, host::ColourDepth::direct);
      std::string out;
      graphics.write_frame(picture, 80, 25, {10, 20}, out);
      if (protocol == GraphicsProtocol::kitty) {
        const std::string header =
            "s=" + std::to_string(c.width) + ",v=" + std::to_string(c.height) + ",c=64,r=24,";
        ASSERT_NE(out.find(header), std::string::npos) << header;
        EXPECT_NEAR((24.0 * 20 / c.height) / (64.0 * 10 / c.width), c.pixel_aspect, 1e-9);
      } else {
        EXPECT_NE(out.find("\"1;1;640;480"), std::string::npos);
      }
      EXPECT_NE(out.find("\x1b[1;9H"), std::string::npos);  // centred: 8 columns each side
    }
  }
}

// A small adapter screen -----------------------------------------------------------------------------

// Mode 13h in four quarters of the DAC's first colours: blue, green, cyan, red (0-based 1 to 4), with
// the VGA's own RGB: 0000AAh, 00AA00h, 00AAAAh, AA0000h.
struct Mode13Quarters {
  pc::VirtualClock clock;
  pc::Machine machine{clock};
  Mode13Quarters() {
    machine.set_video_mode(0x13);
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) {
        const auto value = static_cast<std::uint8_t>(1 + (x >= 160) + 2 * (y >= 100));
        machine.write_memory({0xA000, static_cast<std::uint16_t>(y * 320 + x)}, value);
      }
  }
  static std::array<int, 3> expected(int x, int y, int width, int height) {
    constexpr std::array<std::array<int, 3>, 4> quarters = {
        {{0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA}, {0xAA, 0x00, 0x00}}};
    return quarters[static_cast<std::size_t>((x >= width / 2) + 2 * (y >= height / 2))];
  }
};

// Pixels well inside each quarter, away from the edges where scaling blends.
constexpr std::array<std::array<double, 2>, 4> probes = {{{0.2, 0.2}, {0.8, 0.2}, {0.2, 0.8}, {0.8, 0.8}}};

TEST(GraphicsEncoder, KittysImageIsTheAdaptersPixelsForTheTerminalToScale) {
  Mode13Quarters screen;
  const host::AdapterPicture picture = host::adapter_picture(screen.machine.video);
  ASSERT_EQ(picture.width, 320);
  ASSERT_EQ(picture.height, 200);
  std::string out;
  host::encode_pixels(GraphicsProtocol::kitty, host::ColourDepth::direct,
                      {picture.rgb, picture.width, picture.height}, {2, 3, 64, 24}, {10, 20}, out);
  ASSERT_TRUE(out.starts_with("\x1b[4;3H\x1b_G"));
  const std::vector<image_test::KittyCommandRead> commands = image_test::kitty_commands(out);
  ASSERT_FALSE(commands.empty());
  const std::map<std::string, std::string, std::less<>> keys = {{"a", "T"},   {"f", "24"},  {"o", "z"},
                                                                {"s", "320"}, {"v", "200"}, {"c", "64"},
                                                                {"r", "24"},  {"C", "1"},   {"q", "2"}};
  EXPECT_EQ(commands[0].keys, keys);
  // zlib's own inflate, as the terminal reads o=z.
  std::vector<std::uint8_t> pixels(320 * 200 * 3 + 1);
  uLongf size = pixels.size();
  ASSERT_EQ(uncompress(pixels.data(), &size, commands[0].payload.data(), commands[0].payload.size()), Z_OK);
  ASSERT_EQ(size, 320u * 200u * 3u);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      const std::size_t at = static_cast<std::size_t>(y * 320 + x) * 3;
      ASSERT_EQ((std::array<int, 3>{pixels[at], pixels[at + 1], pixels[at + 2]}),
                Mode13Quarters::expected(x, y, 320, 200))
          << x << "," << y;
    }
}

TEST(GraphicsEncoder, TheSixelDecodesToTheAdaptersColours) {
  Mode13Quarters screen;
  const host::AdapterPicture picture = host::adapter_picture(screen.machine.video);
  std::string out;
  host::encode_pixels(GraphicsProtocol::sixel, host::ColourDepth::direct,
                      {picture.rgb, picture.width, picture.height}, {0, 0, 32, 10}, {10, 20}, out);
  ASSERT_TRUE(out.starts_with("\x1b[1;1H\x1bP"));
  const SixelImage image = sixel_decoded(out);
  // The box's whole height, though it ends within a band of six rows.
  ASSERT_EQ(image.width, 320);
  ASSERT_EQ(image.height, 200);
  EXPECT_EQ(image.set_beyond, 0);
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const std::array<int, 3> want = Mode13Quarters::expected(x, y, image.width, image.height);
      const std::array<int, 3> got = image.pixels[static_cast<std::size_t>(y * image.width + x)];
      // Sixel colours are in whole percent: within 2 of 255.
      for (int k = 0; k < 3; ++k) ASSERT_NEAR(got[k], want[k], 2) << x << "," << y;
    }
}

TEST(GraphicsEncoder, ItermsFileIsAnImageOfTheBoxsCells) {
  Mode13Quarters screen;
  const host::AdapterPicture picture = host::adapter_picture(screen.machine.video);
  std::string out;
  host::encode_pixels(GraphicsProtocol::iterm, host::ColourDepth::direct,
                      {picture.rgb, picture.width, picture.height}, {0, 0, 32, 10}, {10, 20}, out);
  const std::string_view lead = "\x1b[1;1H\x1b]1337;File=inline=1;width=32;height=10;preserveAspectRatio=0:";
  ASSERT_TRUE(out.starts_with(lead)) << out.substr(0, 80);
  ASSERT_TRUE(out.ends_with("\a"));
  const std::vector<std::uint8_t> file =
      base64_decoded(std::string_view(out).substr(lead.size(), out.size() - lead.size() - 1));
  ASSERT_GE(file.size(), 4u);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 4), std::string("II*\0", 4));  // a TIFF
  // Only ImageMagick itself reads a TIFF: a convert that does not say it is one cannot check this.
  if (std::system("convert -version 2>/dev/null | grep -q ImageMagick") != 0)
    GTEST_SKIP() << "no ImageMagick";
  const std::string base = testing::TempDir() + "iterm-" + std::to_string(::getpid());
  std::ofstream(base + ".tiff", std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  ASSERT_EQ(std::system(("convert " + base + ".tiff -depth 8 " + base + ".rgb").c_str()), 0);
  std::ifstream rgb(base + ".rgb", std::ios::binary);
  const std::vector<std::uint8_t> pixels((std::istreambuf_iterator<char>(rgb)),
                                         std::istreambuf_iterator<char>());
  std::remove((base + ".tiff").c_str());
  std::remove((base + ".rgb").c_str());
  ASSERT_EQ(pixels.size(), 320u * 200u * 3u);
  for (const auto& [fx, fy] : probes) {
    const int x = static_cast<int>(fx * 320);
    const int y = static_cast<int>(fy * 200);
    const std::size_t at = static_cast<std::size_t>(y * 320 + x) * 3;
    EXPECT_EQ((std::array<int, 3>{pixels[at], pixels[at + 1], pixels[at + 2]}),
              Mode13Quarters::expected(x, y, 320, 200));
  }
}

// The ANSI colour (0-7, either intensity) that each cell of one row of symbols shows: a space its
// background, a full block its foreground, each the other way round under reverse video (SGR 7).
std::vector<int> shown_ansi_colours(std::string_view line) {
  std::vector<int> cells;
  int foreground = -1;
  int background = -1;
  bool reverse = false;
  while (!line.empty()) {
    if (line.starts_with("\x1b[")) {
      const std::size_t end = line.find_first_of("mH");
      std::string_view parameters = line.substr(2, end - 2);
      if (line[end] == 'm') {
        for (;;) {
          const std::size_t semicolon = parameters.find(';');
          const int p = parameters.empty() ? 0 : std::stoi(std::string(parameters.substr(0, semicolon)));
          if (p == 0) {
            foreground = background = -1;
            reverse = false;
          } else if (p == 7) {
            reverse = true;
          } else if ((p >= 30 && p <= 37) || (p >= 90 && p <= 97)) {
            foreground = p % 10;
          } else if ((p >= 40 && p <= 47) || (p >= 100 && p <= 107)) {
            background = p % 10;
          }
          if (semicolon == std::string_view::npos) break;
          parameters.remove_prefix(semicolon + 1);
        }
      }
      line.remove_prefix(end + 1);
    } else if (line.starts_with(" ")) {
      cells.push_back(reverse ? foreground : background);
      line.remove_prefix(1);
    } else if (line.starts_with("\u2588")) {
      cells.push_back(reverse ? background : foreground);
      line.remove_prefix(std::string_view("\u2588").size());
    } else {
      ADD_FAILURE() << "a symbol that a uniform quarter should not need";
      return cells;
    }
  }
  return cells;
}

TEST(GraphicsEncoder, SymbolsFillTheBoxRowByRowInTheTerminalsColours) {
  Mode13Quarters screen;
  const host::AdapterPicture picture = host::adapter_picture(screen.machine.video);
  std::string out;
  host::encode_pixels(GraphicsProtocol::symbols, host::ColourDepth::indexed_16,
                      {picture.rgb, picture.width, picture.height}, {5, 1, 8, 4}, {10, 20}, out);
  // ANSI blue 4, green 2, cyan 6 and red 1 in the quarters.
  const std::vector<int> top = {4, 4, 4, 4, 2, 2, 2, 2};
  const std::vector<int> bottom = {6, 6, 6, 6, 1, 1, 1, 1};
  for (int row = 0; row < 4; ++row) {
    const std::string move = "\x1b[" + std::to_string(row + 2) + ";6H";
    const std::size_t at = out.find(move);
    ASSERT_NE(at, std::string::npos) << row;
    const std::size_t next = out.find("\x1b[" + std::to_string(row + 3) + ";6H");
    const std::string line =
        out.substr(at + move.size(), next == std::string::npos ? std::string::npos : next - at - move.size());
    EXPECT_EQ(shown_ansi_colours(line), row < 2 ? top : bottom) << testing::PrintToString(line);
  }
}

// The protocols' writers ------------------------------------------------------------------------------

TEST(KittyCommands, ALongPayloadGoesInChunksOfWholeBase64WithTheKeysOnTheFirst) {
  std::vector<std::uint8_t> payload(10000);
  for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
  const std::string out =
      host::kitty_command({.action = 't', .format = 24, .image_id = 1234, .quiet = 2}, payload);
  const std::vector<image_test::KittyCommandRead> commands = image_test::kitty_commands(out);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].payload, payload);
  EXPECT_EQ(commands[0].keys, (std::map<std::string, std::string, std::less<>>{
                                  {"a", "t"}, {"f", "24"}, {"i", "1234"}, {"q", "2"}}));
  // 13336 characters of base64: chunks of 4096, 4096, 4096 and 1048, m=1 on all but the last.
  std::size_t chunks = 0;
  for (std::size_t at = out.find("\x1b_G"); at != std::string::npos; at = out.find("\x1b_G", at + 1)) {
    const std::string_view body = std::string_view(out).substr(at + 3, out.find("\x1b\\", at) - at - 3);
    const std::string_view data = body.substr(body.find(';') + 1);
    EXPECT_EQ(data.size(), ++chunks < 4 ? 4096u : 1048u);
    EXPECT_EQ(body.substr(0, body.find(';')).ends_with(chunks < 4 ? "m=1" : "m=0"), true)
        << body.substr(0, 40);
    if (chunks > 1) {
      EXPECT_TRUE(body.starts_with("m=")) << body.substr(0, 40);
    }
  }
  EXPECT_EQ(chunks, 4u);
}

TEST(KittyCommands, TheQueryAndTheDeletionReadBackAsTheirKeys) {
  const std::vector<image_test::KittyCommandRead> query =
      image_test::kitty_commands(host::control::query_kitty_graphics);
  ASSERT_EQ(query.size(), 1u);
  EXPECT_EQ(query[0].keys, (std::map<std::string, std::string, std::less<>>{
                               {"a", "q"}, {"t", "d"}, {"f", "24"}, {"i", "31"}, {"s", "1"}, {"v", "1"}}));
  EXPECT_EQ(query[0].payload, (std::vector<std::uint8_t>{0, 0, 0}));
  const std::vector<image_test::KittyCommandRead> deletion =
      image_test::kitty_commands(host::control::kitty_delete_all_images);
  ASSERT_EQ(deletion.size(), 1u);
  EXPECT_EQ(deletion[0].keys, (std::map<std::string, std::string, std::less<>>{{"a", "d"}, {"d", "A"}}));
}

TEST(Sixel, EveryHeightDecodesToItsPixelsWithTheUnsetOnesLeftAlone) {
  // Three colours and unset pixels (index 3) in stripes that cross the bands, with runs long enough to
  // repeat.
  const std::array<pc::Rgb, 3> palette = {{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}}};
  for (int height = 1; height <= 13; ++height) {
    SCOPED_TRACE(height);
    constexpr int width = 11;
    std::vector<std::uint16_t> indices;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        indices.push_back(static_cast<std::uint16_t>(x < 6 ? (x + y) % 4 : y % 4));
    std::string out;
    host::write_sixel({palette, indices, width, height}, out);
    const SixelImage image = sixel_decoded(out);
    EXPECT_EQ(image.background_select, 1);
    ASSERT_EQ(image.width, width);
    ASSERT_EQ(image.height, height);
    EXPECT_EQ(image.set_beyond, 0);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const std::uint16_t index = indices[static_cast<std::size_t>(y * width + x)];
        const std::array<int, 3> want =
            index < 3 ? std::array<int, 3>{palette[index].red, palette[index].green, palette[index].blue}
                      : std::array<int, 3>{-1, -1, -1};
        ASSERT_EQ(image.pixels[static_cast<std::size_t>(y * width + x)], want) << x << "," << y;
      }
  }
}

// Font cells -----------------------------------------------------------------------------------------

// A loaded pattern of code 01h: its left half set on the top 8 scan lines (F0h), blank below; stand-in
// ▛ where given. The cell at column 5, row 2 shows it in yellow on blue (1Eh).
struct LoadedPattern {
  pc::VirtualClock clock;
  pc::Machine machine{clock};
  explicit LoadedPattern(char32_t stand_in = U'\u259B', int row = 2) {
    std::array<std::uint8_t, 16> pattern{};
    for (int line = 0; line < 8; ++line) pattern[static_cast<std::size_t>(line)] = 0xF0;
    const std::array<char32_t, 1> stand_ins = {stand_in};
    machine.font.load_user_patterns(0x01, 1, 16, pattern, stand_ins);
    machine.screen.set_cell(5, row, {0x01, 0x1E});
  }
  static std::array<int, 3> expected(int x, int y, int width, int height) {
    const bool set = x < width / 2 && y < height / 2;
    return set ? std::array<int, 3>{0xFF, 0xFF, 0x55} : std::array<int, 3>{0x00, 0x00, 0xAA};
  }
};

// Every cell over the terminal's own background, as the pty host gives them for a shell's default colours.
host::CellBackdrops default_backdrops() {
  host::CellBackdrops backdrops{};
  for (host::CellBackdrop& backdrop : backdrops) backdrop = {true, std::nullopt};
  return backdrops;
}

// Whether pixel x of `size` lies wholly in the left half of the pattern's pixels (1), wholly in the right
// (0), or across both (-1), where scaling may give it either.
int in_first_half(int x, int size) {
  if ((x + 1) * 2 <= size) return 1;
  if (x * 2 >= size) return 0;
  return -1;
}

TEST(FontCells, OverTheTerminalsOwnBackgroundASixelSetsOnlyThePatternsPixelsOverTheWholeCell) {
  // Cells of 16 and 17 pixels end within a band of six rows, 13 and 20 elsewhere in one.
  const CellSize sizes[] = {{8, 16}, {10, 17}, {9, 20}, {7, 13}, {12, 24}};
  for (const CellSize size : sizes) {
    SCOPED_TRACE(testing::Message() << size.width_px << " x " << size.height_px);
    LoadedPattern loaded;
    host::FontCellPainter painter({GraphicsProtocol::sixel, host::FontCells::pixels},
                                  host::ColourDepth::direct);
    const host::CellBackdrops backdrops = default_backdrops();
    std::string out;
    painter.write(loaded.machine.screen, loaded.machine.font, 25, size, out, &backdrops);
    // The cell erased in the default colours (no stand-in, no earlier picture under it), then the image.
    ASSERT_NE(out.find("\x1b[3;6H\x1b[0m \x1b[3;6H\x1bP"), std::string::npos) << testing::PrintToString(out);
    const SixelImage image = sixel_decoded(out);
    EXPECT_EQ(image.background_select, 1);
    ASSERT_EQ(image.width, size.width_px);
    ASSERT_EQ(image.height, size.height_px);
    EXPECT_EQ(image.set_beyond, 0);  // nothing reaches into the row below
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x) {
        const int left = in_first_half(x, size.width_px);
        const int top = in_first_half(y, size.height_px);
        if (left < 0 || top < 0) continue;
        const std::array<int, 3> got = image.pixels[static_cast<std::size_t>(y * image.width + x)];
        if (left == 1 && top == 1) {
          for (int k = 0; k < 3; ++k)
            ASSERT_NEAR(got[k], (std::array{0xFF, 0xFF, 0x55})[k], 2) << x << "," << y;
        } else {
          ASSERT_EQ(got, (std::array{-1, -1, -1})) << x << "," << y;  // unset: the terminal's own
        }
      }
  }
}

TEST(FontCells, OverAKnownBackgroundTheSixelPaintsItInEveryPixel) {
  LoadedPattern loaded;
  host::FontCellPainter painter({GraphicsProtocol::sixel, host::FontCells::pixels},
                                host::ColourDepth::direct);
  host::CellBackdrops backdrops = default_backdrops();
  backdrops[2 * 80 + 5].background = pc::Rgb{10, 20, 30};
  std::string out;
  painter.write(loaded.machine.screen, loaded.machine.font, 25, {10, 17}, out, &backdrops);
  ASSERT_NE(out.find("\x1b[3;6H\x1bP"), std::string::npos) << testing::PrintToString(out);
  const SixelImage image = sixel_decoded(out);
  ASSERT_EQ(image.height, 17);
  EXPECT_EQ(image.set_beyond, 0);
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const std::array<int, 3> got = image.pixels[static_cast<std::size_t>(y * image.width + x)];
      ASSERT_NE(got[0], -1) << x << "," << y;
      if (in_first_half(x, 10) == 0 || in_first_half(y, 17) == 0) {
        for (int k = 0; k < 3; ++k) ASSERT_NEAR(got[k], (std::array{10, 20, 30})[k], 2) << x << "," << y;
      }
    }
}

TEST(FontCells, ASixelIsMadeOncePerPatternColoursAndCellSize) {
  LoadedPattern loaded;
  pc::TextScreen& screen = loaded.machine.screen;
  screen.set_cell(9, 4, {0x01, 0x1E});
  host::FontCellPainter painter({GraphicsProtocol::sixel, host::FontCells::pixels},
                                host::ColourDepth::direct);
  std::string first;
  painter.write(screen, loaded.machine.font, 25, {8, 16}, first);
  EXPECT_EQ(painter.pictures_made(), 1u);
  const std::size_t at = first.find("\x1b[3;6H\x1bP");
  const std::size_t again = first.find("\x1b[5;10H\x1bP");
  ASSERT_NE(at, std::string::npos);
  ASSERT_NE(again, std::string::npos);
  const std::size_t length = first.find("\x1b\\", at) - at;
  EXPECT_EQ(first.substr(at + 8, length - 8), first.substr(again + 9, length - 8));
  // The cockroach walks on: the same picture in another cell.
  screen.set_cell(5, 2, {'A', 0x1E});
  screen.set_cell(6, 2, {0x01, 0x1E});
  std::string second;
  painter.write(screen, loaded.machine.font, 25, {8, 16}, second);
  EXPECT_NE(second.find("\x1b[3;7H\x1bP"), std::string::npos);
  EXPECT_EQ(painter.pictures_made(), 1u);
  // Another colour, another cell size: new pictures.
  screen.set_cell(6, 2, {0x01, 0x1C});
  second.clear();
  painter.write(screen, loaded.machine.font, 25, {8, 16}, second);
  EXPECT_EQ(painter.pictures_made(), 2u);
  painter.invalidate();
  second.clear();
  painter.write(screen, loaded.machine.font, 25, {9, 18}, second);
  EXPECT_EQ(painter.pictures_made(), 4u);
}

TEST(FontCells, KittyTransmitsEachPictureOnceAndPlacesItByIdWhereverItShows) {
  LoadedPattern loaded;
  pc::TextScreen& screen = loaded.machine.screen;
  screen.set_cell(9, 4, {0x01, 0x1E});
  const pc::Font& font = loaded.machine.font;
  const host::CellBackdrops backdrops = default_backdrops();
  host::FontCellPainter painter({GraphicsProtocol::kitty, host::FontCells::pixels},
                                host::ColourDepth::direct);
  ASSERT_TRUE(painter.differs(screen, font, 25, &backdrops));
  std::string out;
  painter.write(screen, font, 25, {10, 20}, out, &backdrops);
  // Between DECSC and DECRC, so that the frame writer's cursor and colours stay.
  ASSERT_TRUE(
      out.starts_with("\x1b"
                      "7"));
  ASSERT_TRUE(
      out.ends_with("\x1b"
                    "8"));
  std::vector<image_test::KittyCommandRead> commands = image_test::kitty_commands(out);
  ASSERT_EQ(commands.size(), 3u);
  const image_test::KittyCommandRead& sent = commands[0];
  EXPECT_EQ(sent.key("a"), "t");
  EXPECT_EQ(sent.key("f"), "32");
  EXPECT_EQ(sent.key("s"), "8");
  EXPECT_EQ(sent.key("v"), "16");
  EXPECT_EQ(sent.key("q"), "2");
  const std::string id = sent.key("i");
  ASSERT_FALSE(id.empty());
  // The pattern's own pixels, yellow where set, and nothing (alpha 0) over the terminal's background.
  ASSERT_EQ(sent.payload.size(), 8u * 16u * 4u);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x) {
      const std::size_t at = static_cast<std::size_t>(y * 8 + x) * 4;
      const bool set = x < 4 && y < 8;
      EXPECT_EQ(sent.payload[at + 3], set ? 0xFF : 0x00) << x << "," << y;
      if (set) {
        EXPECT_EQ((std::array<int, 3>{sent.payload[at], sent.payload[at + 1], sent.payload[at + 2]}),
                  (std::array{0xFF, 0xFF, 0x55}));
      }
    }
  std::vector<std::string> placements;
  for (std::size_t n = 1; n < 3; ++n) {
    const image_test::KittyCommandRead& placed = commands[n];
    EXPECT_EQ(placed.key("a"), "p");
    EXPECT_EQ(placed.key("i"), id);
    EXPECT_EQ(placed.key("c"), "1");
    EXPECT_EQ(placed.key("r"), "1");
    EXPECT_EQ(placed.key("C"), "1");
    placements.push_back(placed.key("p"));
  }
  EXPECT_NE(placements[0], placements[1]);
  // Each over its cell erased in the default colours.
  EXPECT_TRUE(std::string_view(out).substr(0, commands[1].at).ends_with("\x1b[3;6H\x1b[0m \x1b[3;6H"));
  EXPECT_TRUE(std::string_view(out).substr(0, commands[2].at).ends_with("\x1b[5;10H\x1b[0m \x1b[5;10H"));

  EXPECT_FALSE(painter.differs(screen, font, 25, &backdrops));
  out.clear();
  painter.write(screen, font, 25, {10, 20}, out, &backdrops);
  EXPECT_EQ(out, "");  // nothing changed, nothing sent

  // The cockroach walks on: its cell's placement goes, the picture is placed in the next cell.
  screen.set_cell(5, 2, {'A', 0x1E});
  screen.set_cell(6, 2, {0x01, 0x1E});
  out.clear();
  painter.write(screen, font, 25, {10, 20}, out, &backdrops);
  commands = image_test::kitty_commands(out);
  ASSERT_EQ(commands.size(), 2u) << testing::PrintToString(out);
  EXPECT_EQ(commands[0].key("a"), "d");
  EXPECT_EQ(commands[0].key("d"), "i");  // lower case: the picture's data stays
  EXPECT_EQ(commands[0].key("i"), id);
  EXPECT_EQ(commands[0].key("p"), placements[0]);
  EXPECT_EQ(commands[1].key("a"), "p");
  EXPECT_EQ(commands[1].key("i"), id);
  EXPECT_TRUE(std::string_view(out).substr(0, commands[1].at).ends_with("\x1b[3;7H"));
  EXPECT_EQ(painter.pictures_made(), 1u);

  // The terminal's screen drawn anew: every image deleted and sent again.
  painter.invalidate();
  out.clear();
  painter.write(screen, font, 25, {10, 20}, out, &backdrops);
  commands = image_test::kitty_commands(out);
  ASSERT_GE(commands.size(), 2u);
  EXPECT_EQ(commands[0].key("a"), "d");
  EXPECT_EQ(commands[0].key("d"), "A");
  EXPECT_EQ(commands[1].key("a"), "t");
}

TEST(FontCells, EachCellTakesTheWayItsTerminalAndProgramAllow) {
  const struct {
    const char* what;
    GraphicsChoice choice;
    char32_t stand_in;
    int row;
    int terminal_rows;
    std::string_view sent;  // what the cell's drawing starts with, "" for nothing (the stand-in)
  } cases[] = {
      {"sixel", {GraphicsProtocol::sixel, host::FontCells::pixels}, U'x', 2, 25, "\x1b[3;6H\x1bP"},
      // A sixel on the last row would scroll the screen: the stand-in stays there.
      {"sixel on the last row", {GraphicsProtocol::sixel, host::FontCells::pixels}, U'x', 24, 25, ""},
      {"sixel on a row above the last",
       {GraphicsProtocol::sixel, host::FontCells::pixels},
       U'x',
       24,
       30,
       "\x1b[25;6H\x1bP"},
      {"kitty leaves the cursor, even on the last row",
       {GraphicsProtocol::kitty, host::FontCells::pixels},
       U'x',
       24,
       25,
       "\x1b[25;6H\x1b_Ga=p"},
      {"iTerm", {GraphicsProtocol::iterm, host::FontCells::pixels}, U'x', 2, 25, "\x1b[3;6H\x1b]1337;File="},
      {"stand-ins", {GraphicsProtocol::symbols, host::FontCells::stand_ins}, U'x', 2, 25, ""},
      {"no stand-in given: a symbol",
       {GraphicsProtocol::symbols, host::FontCells::stand_ins},
       0,
       2,
       25,
       "\x1b[3;6H\x1b[0m"},
      {"symbols asked for",
       {GraphicsProtocol::symbols, host::FontCells::symbols},
       U'x',
       2,
       25,
       "\x1b[3;6H\x1b[0m"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LoadedPattern loaded(c.stand_in, c.row);
    host::FontCellPainter painter(c.choice, host::ColourDepth::direct);
    std::string out;
    painter.write(loaded.machine.screen, loaded.machine.font, c.terminal_rows, {10, 20}, out);
    if (c.sent.empty()) {
      EXPECT_EQ(out, "");
    } else {
      EXPECT_TRUE(
          out.starts_with("\x1b"
                          "7"));
      EXPECT_NE(out.find(c.sent), std::string::npos) << testing::PrintToString(out.substr(0, 60));
    }
  }
}

TEST(FontCells, TheClosestSymbolIsTheTopLeftQuadrantInTheCellsColours) {
  LoadedPattern loaded(0);
  host::FontCellPainter painter({GraphicsProtocol::symbols, host::FontCells::symbols},
                                host::ColourDepth::direct);
  std::string out;
  painter.write(loaded.machine.screen, loaded.machine.font, 25, {10, 20}, out);
  // U+2598 QUADRANT UPPER LEFT in yellow on blue, or its inverse U+259F in blue on yellow.
  const bool upper_left = out.find("\u2598") != std::string::npos &&
                          out.find("38;2;255;255;85") != std::string::npos &&
                          out.find("48;2;0;0;170") != std::string::npos;
  const bool inverse = out.find("\u259F") != std::string::npos &&
                       out.find("38;2;0;0;170") != std::string::npos &&
                       out.find("48;2;255;255;85") != std::string::npos;
  EXPECT_TRUE(upper_left || inverse) << testing::PrintToString(out);
}

}  // namespace
