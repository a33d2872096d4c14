#include "picshow/tool/sdpic.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "picshow/dos_viewer/dos_viewer.h"
#include "picshow/format/picture_file.h"
#include "picshow/format/picture_pixels.h"
#include "picshow/format/picture_writer.h"
#include "tests/support/temp_dir.h"

namespace picshow::tool {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct Outcome {
  int exit_code;
  std::string out;
  std::string err;
};

Outcome sdpic(std::vector<std::string> arguments) {
  std::ostringstream out;
  std::ostringstream err;
  Streams streams{out, err};
  const int exit_code = sdpic_main(arguments, streams);
  return {exit_code, out.str(), err.str()};
}

Bytes read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void write_bytes(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void put_word(Bytes& file, std::size_t offset, std::uint16_t value) {
  file[offset] = static_cast<std::uint8_t>(value);
  file[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

void append_chunk(Bytes& png, std::string_view type, const Bytes& body) {
  for (int shift = 24; shift >= 0; shift -= 8) png.push_back(static_cast<std::uint8_t>(body.size() >> shift));
  Bytes typed(type.begin(), type.end());
  typed.insert(typed.end(), body.begin(), body.end());
  png.insert(png.end(), typed.begin(), typed.end());
  const auto crc = crc32(0, typed.data(), static_cast<uInt>(typed.size()));
  for (int shift = 24; shift >= 0; shift -= 8) png.push_back(static_cast<std::uint8_t>(crc >> shift));
}

// A PNG file that claims a size; its pixel data is never reached, so a reader must refuse it from the
// header alone.
Bytes png_claiming(std::uint32_t width, std::uint32_t height) {
  Bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes header;
  for (const std::uint32_t side : {width, height})
    for (int shift = 24; shift >= 0; shift -= 8) header.push_back(static_cast<std::uint8_t>(side >> shift));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB
  append_chunk(png, "IHDR", header);
  append_chunk(png, "IDAT", {0x78, 0x9C});
  append_chunk(png, "IEND", {});
  return png;
}

// A 16-colour picture in the standard colours: bands, single pixels and runs.
Picture standard_picture(std::uint16_t width, std::uint16_t height) {
  Picture picture{.width = width, .height = height, .planes = 4, .palette = standard_palette(), .pixels = {}};
  for (unsigned y = 0; y < height; ++y)
    for (unsigned x = 0; x < width; ++x)
      picture.pixels.push_back(static_cast<std::uint8_t>((x % 7 == 0 ? x + y : x / 20 + y / 10) % 16));
  return picture;
}

Bytes written(const Picture& picture, const WriteOptions& options = {}) {
  std::string error;
  return write_picture_file(picture, dos_viewer(), error, options).value_or(Bytes{});
}

class Sdpic : public testing::Test {
 protected:
  std::filesystem::path file(const std::string& name) const { return directory.path() / name; }
  // The picture's colours as red, green, blue a pixel, through netpbm's PNG reader.
  Bytes png_colours(const std::filesystem::path& png) const {
    const auto ppm = file("colours.ppm");
    if (std::system(("pngtopnm " + png.string() + " > " + ppm.string() + " 2>/dev/null").c_str()) != 0)
      return {};
    const Bytes bytes = read_bytes(ppm);
    // "P6\nW H\n255\n": the pixels follow the fourth separator.
    std::size_t at = 0;
    for (int separators = 0; at < bytes.size() && separators < 4; ++at)
      if (bytes[at] == '\n' || bytes[at] == ' ') ++separators;
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end());
  }
  testing_support::TempDir directory;
};

// A bad file, what info and unpack say of it, and that both end with 2.
struct BadPicture {
  std::string name;
  std::function<void(Bytes&)> spoil;
  std::string message;
};

constexpr std::size_t image_start = 0x40;

const BadPicture bad_pictures[] = {
    {"empty", [](Bytes& f) { f.clear(); }, "the file is empty"},
    {"not_an_executable",
     [](Bytes& f) {
       f.assign({'G', 'I', 'F', '8', '9', 'a'});
     },
     "not a DOS executable"},
    {"header_past_the_end", [](Bytes& f) { f.resize(image_start + 0x10); }, "picture header is past the end"},
    {"palette_past_the_end", [](Bytes& f) { f.resize(image_start + 0x100); }, "palette is past the end"},
    {"width_0", [](Bytes& f) { put_word(f, image_start + 0x0B, 0); }, "width is 0"},
    {"height_0", [](Bytes& f) { put_word(f, image_start + 0x0D, 0); }, "height is 0"},
    {"planes_0", [](Bytes& f) { put_word(f, image_start + 0x11, 0); }, "0 planes"},
    {"planes_5", [](Bytes& f) { put_word(f, image_start + 0x11, 5); }, "5 planes"},
    {"planes_6", [](Bytes& f) { put_word(f, image_start + 0x11, 6); }, "6 planes"},
    {"planes_7", [](Bytes& f) { put_word(f, image_start + 0x11, 7); }, "7 planes"},
    {"planes_huge", [](Bytes& f) { put_word(f, image_start + 0x11, 40000); }, "40000 planes"},
    {"stored_with_short_data",
     [](Bytes& f) { put_word(f, image_start + 0x13, 1), f.resize(image_start + 0x12B0 + 1000); },
     "data ends after 25 of its 60 rows"},
    {"packed_data_ending_early", [](Bytes& f) { f.resize(f.size() - 40); }, "data ends after"},
    {"too_many_pixels_to_unpack",
     [](Bytes& f) { put_word(f, image_start + 0x0B, 0xFFFF), put_word(f, image_start + 0x0D, 0xFFFF); },
     "more than 16777216 to unpack"},
};

class SdpicBadPicture : public Sdpic, public testing::WithParamInterface<BadPicture> {};

TEST_P(SdpicBadPicture, InfoAndUnpackNameTheFileAndWhatIsWrong) {
  // Stored rows of 80 pixels in 4 planes are 40 bytes: 1000 bytes of data hold 25 rows.
  Bytes bytes = written(standard_picture(80, 60));
  GetParam().spoil(bytes);
  const auto picture = file("bad.exe");
  write_bytes(picture, bytes);
  for (const auto& arguments :
       {std::vector<std::string>{"info", picture.string()},
        std::vector<std::string>{"unpack", picture.string(), file("out.png").string()}}) {
    const Outcome run = sdpic(arguments);
    EXPECT_EQ(run.exit_code, exit_bad_input) << arguments[0];
    EXPECT_NE(run.err.find("sdpic: " + picture.string() + ": "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << arguments[0] << ": " << run.err;
  }
}

INSTANTIATE_TEST_SUITE_P(Files, SdpicBadPicture, testing::ValuesIn(bad_pictures),
                         [](const auto& test_case) { return test_case.param.name; });

TEST_F(Sdpic, UnpacksAsFarAsTheDataGoesAndColoursTheRestWithColour0) {
  const Picture picture = standard_picture(80, 60);
  Bytes bytes = written(picture, {.packed = false});
  // 40 bytes a stored row: 10 rows and 20 bytes, which is planes 0 and 1 of the eleventh.
  bytes.resize(image_start + viewer_data_offset + 420);
  write_bytes(file("short.exe"), bytes);
  EXPECT_EQ(sdpic({"unpack", file("short.exe").string(), file("short.png").string()}).exit_code,
            exit_bad_input);
  const Bytes colours = png_colours(file("short.png"));
  ASSERT_EQ(colours.size(), 80u * 60 * 3);
  const auto palette = standard_palette();
  for (std::size_t pixel = 0; pixel < 80u * 60; ++pixel) {
    const std::size_t row = pixel / 80;
    const unsigned value = row < 10 ? picture.pixels[pixel] : row == 10 ? picture.pixels[pixel] & 3 : 0;
    ASSERT_EQ(colours[pixel * 3], palette[value * 3]) << pixel;
    ASSERT_EQ(colours[pixel * 3 + 2], palette[value * 3 + 2]) << pixel;
  }
}

TEST_F(Sdpic, RefusesPngFilesItCannotRead) {
  write_bytes(file("text.png"), {'h', 'e', 'l', 'l', 'o', '\n', 'w', 'o', 'r', 'l', 'd'});
  write_bytes(file("empty.png"), {});
  write_bytes(file("huge.png"), png_claiming(60000, 60000));
  write_bytes(file("wide.png"), png_claiming(70000, 10));
  Bytes cut = png_claiming(10, 10);
  cut.resize(20);
  write_bytes(file("cut.png"), cut);
  const std::pair<std::string, std::string> cases[] = {
      {"text.png", "not a PNG file"},
      {"empty.png", "the file is empty"},
      {"huge.png", "the image is too large: 60000 x 60000"},
      {"wide.png", "the image is too large: 70000 x 10"},
      {"cut.png", "not a readable PNG file"},
      {"missing.png", "cannot open it"},
  };
  for (const auto& [name, message] : cases) {
    const Outcome run = sdpic({"make", file(name).string(), file("out.exe").string()});
    EXPECT_EQ(run.exit_code, exit_bad_input) << name;
    EXPECT_NE(run.err.find("sdpic: " + file(name).string() + ": " + message), std::string::npos) << run.err;
  }
  EXPECT_FALSE(std::filesystem::exists(file("out.exe")));
}

TEST_F(Sdpic, MakesPicturesThatUnpackToTheImagesColours) {
  // A PNG written by netpbm from standard colours only, so that every choice can keep them exactly.
  const Picture source = standard_picture(96, 40);
  Bytes ppm;
  const std::string head = "P6\n96 40\n255\n";
  ppm.assign(head.begin(), head.end());
  for (std::uint8_t value : source.pixels)
    ppm.insert(ppm.end(), source.palette.begin() + value * 3, source.palette.begin() + value * 3 + 3);
  write_bytes(file("source.ppm"), ppm);
  ASSERT_EQ(std::system(("pnmtopng " + file("source.ppm").string() + " > " + file("source.png").string() +
                         " 2>/dev/null")
                            .c_str()),
            0);
  const Bytes source_colours(ppm.begin() + static_cast<std::ptrdiff_t>(head.size()), ppm.end());

  struct Choice {
    std::vector<std::string> options;
    std::uint16_t planes;
  };
  for (const Choice& choice : {Choice{{}, 4}, Choice{{"--colours=standard"}, 4},
                               Choice{{"--colours", "256"}, 8}, Choice{{"-c", "16"}, 4}}) {
    std::vector<std::string> arguments{"make"};
    arguments.insert(arguments.end(), choice.options.begin(), choice.options.end());
    arguments.insert(arguments.end(), {file("source.png").string(), file("made.exe").string()});
    const Outcome made = sdpic(arguments);
    ASSERT_EQ(made.exit_code, exit_done) << made.err;
    const Bytes bytes = read_bytes(file("made.exe"));
    std::string error;
    const auto picture = read_picture_file(bytes, error);
    ASSERT_TRUE(picture) << error;
    EXPECT_EQ(picture->header.planes, choice.planes);
    EXPECT_TRUE(is_packed(picture->header));
    ASSERT_EQ(sdpic({"unpack", file("made.exe").string(), file("made.png").string()}).exit_code, exit_done);
    EXPECT_TRUE(png_colours(file("made.png")) == source_colours) << arguments[1];
    ASSERT_EQ(sdpic({"unpack", file("made.exe").string(), file("made.PPM").string()}).exit_code, exit_done);
    const Bytes ppm_made = read_bytes(file("made.PPM"));
    EXPECT_TRUE(ppm_made == ppm) << arguments[1];
  }
}

TEST_F(Sdpic, MakesTwoColourPicturesLitOnBlack) {
  // Light and dark halves: the light one lit, the dark one black.
  Bytes ppm;
  const std::string head = "P6\n64 8\n255\n";
  ppm.assign(head.begin(), head.end());
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 64; ++x) ppm.insert(ppm.end(), 3, static_cast<std::uint8_t>(x < 32 ? 20 : 235));
  write_bytes(file("halves.ppm"), ppm);
  ASSERT_EQ(
      std::system(("pnmtopng " + file("halves.ppm").string() + " > " + file("halves.png").string()).c_str()),
      0);
  ASSERT_EQ(
      sdpic({"make", "--colours=2", file("halves.png").string(), file("halves.exe").string()}).exit_code,
      exit_done);
  const Bytes bytes = read_bytes(file("halves.exe"));
  std::string error;
  const auto picture = read_picture_file(bytes, error);
  ASSERT_TRUE(picture) << error;
  EXPECT_EQ(picture->header.planes, 1);
  const auto pixels = unpack_picture(*picture, error);
  ASSERT_TRUE(pixels);
  for (std::size_t i = 0; i < pixels->pixels.size(); ++i)
    ASSERT_EQ(pixels->pixels[i], i % 64 < 32 ? 0 : 1) << i;
}

TEST_F(Sdpic, SaysWhatAFileHolds) {
  write_bytes(file("picture.exe"), written(standard_picture(700, 20)));
  const Outcome run = sdpic({"info", file("picture.exe").string()});
  EXPECT_EQ(run.exit_code, exit_done) << run.err;
  for (const std::string part :
       {"700 x 20, 4 planes (16 colours)", "88 bytes, run-length packed", "20 of 20 rows whole",
        "VGA (its top-left 640 x 20)", "the 8086 viewer that sdpic writes", "A7CEh", "\"sdpic 1.0\"",
        "#000000 #0000AA #00AA00"})
    EXPECT_NE(run.out.find(part), std::string::npos) << part << " in\n" << run.out;
}

TEST_F(Sdpic, ReportsAnOutputItCannotWriteWithExitCode1) {
  write_bytes(file("picture.exe"), written(standard_picture(16, 2)));
  const auto nowhere = file("no such directory") / "out.png";
  const Outcome run = sdpic({"unpack", file("picture.exe").string(), nowhere.string()});
  EXPECT_EQ(run.exit_code, exit_output_failed);
  EXPECT_NE(run.err.find("sdpic: " + nowhere.string() + ": cannot write it"), std::string::npos) << run.err;
}

TEST(SdpicCommandLine, AnswersHelpVersionAndMistakes) {
  struct Case {
    std::vector<std::string> arguments;
    int exit_code;
    std::string out_part;
    std::string err_part;
  };
  const Case cases[] = {
      {{"--help"}, exit_done, "sdpic unpack PICTURE.EXE IMAGE.png", ""},
      {{"-h"}, exit_done, "sdpic make [--colours=16|2|256|standard]", ""},
      {{"--version"}, exit_done, "sdpic (dos-pranks) 1.0.0\n", ""},
      {{"make", "--help"}, exit_done, "Usage: sdpic make", ""},
      {{}, exit_bad_input, "", "needs a command"},
      {{"frobnicate"}, exit_bad_input, "", "unknown command 'frobnicate'"},
      {{"make", "one.png"}, exit_bad_input, "", "needs a PNG file to read and a file to write"},
      {{"make", "--colours=7", "a.png", "b.exe"}, exit_bad_input, "", "not '7'"},
      {{"make", "--colours"}, exit_bad_input, "", "'--colours' needs a value"},
      {{"make", "--dither", "a.png", "b.exe"}, exit_bad_input, "", "unknown option '--dither'"},
      {{"unpack", "a.exe"}, exit_bad_input, "", "needs a picture file to read and a PNG file to write"},
      {{"info"}, exit_bad_input, "", "needs a picture file"},
  };
  for (const Case& test : cases) {
    const Outcome run = sdpic(test.arguments);
    EXPECT_EQ(run.exit_code, test.exit_code) << testing::PrintToString(test.arguments);
    EXPECT_NE(run.out.find(test.out_part), std::string::npos) << run.out;
    EXPECT_NE(run.err.find(test.err_part), std::string::npos) << run.err;
    if (test.exit_code != exit_done) {
      EXPECT_NE(run.err.find("sdpic --help"), std::string::npos);
    }
  }
}

int shown_pictures = 0;

TEST(SdpicCommandLine, RunsAndListsTheCommandsOfAHost) {
  // As main/ adds the commands that need a host to show a picture.
  const Command show{"show", "PICTURE.EXE", "show a picture",
                     [](std::span<const std::string> arguments, Streams&) {
                       shown_pictures += static_cast<int>(arguments.size());
                       return 7;
                     }};
  std::ostringstream out;
  std::ostringstream err;
  Streams streams{out, err};
  const std::vector<std::string> show_one{"show", "a.exe"};
  EXPECT_EQ(sdpic_main(show_one, streams, std::span(&show, 1)), 7);
  EXPECT_EQ(shown_pictures, 1);
  const std::vector<std::string> help{"--help"};
  EXPECT_EQ(sdpic_main(help, streams, std::span(&show, 1)), exit_done);
  EXPECT_NE(out.str().find("sdpic show PICTURE.EXE\n      show a picture"), std::string::npos) << out.str();
  EXPECT_EQ(sdpic_main(show_one, streams), exit_bad_input);
}

}  // namespace
}  // namespace picshow::tool
