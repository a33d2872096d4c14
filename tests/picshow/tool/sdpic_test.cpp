/*
 * Runs sdpic's info, unpack and make commands through sdpic() and checks the exit code, the text
 * on both streams and the files left behind. The tests that need files work in the fixture's
 * temporary directory: they build an input with written(standard_picture(...)), with hand-made
 * bytes or with netpbm, and may then patch or cut it at known header offsets. What a command
 * writes is read back by read_picture_file or, as an outside judge, by netpbm's programs, which
 * std::system runs and which therefore have to be on the path. The command-line tests make no
 * files and look only at what is said.
 */
#include "picshow/tool/sdpic.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "picshow/dos_viewer/dos_viewer.h"
#include "picshow/format/picture_file.h"
#include "picshow/format/picture_pixels.h"
#include "picshow/format/picture_writer.h"
#include "tests/picshow/tool/sdpic_rig.h"
#include "tests/support/temp_dir.h"

namespace picshow::tool {
namespace {

// Stores the low byte first, as the picture header's words are: 40000 (0x9C40) goes in as 0x40,
// 0x9C. Nothing is resized or checked, so the file must already reach past offset + 1.
void put_word(Bytes& file, std::size_t offset, std::uint16_t value) {
  file[offset] = static_cast<std::uint8_t>(value);
  file[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

// A PNG chunk is its body's length, its type, its body and a checksum, with both numbers high byte
// first. The checksum covers type and body but not the length, hence the joined copy in `typed`.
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
  // With the two sides before them, these five bytes complete the 13 that an IHDR body must have.
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB
  append_chunk(png, "IHDR", header);
  // Two bytes are too few for a whole zlib stream, so a reader that went on to the pixels would
  // fail with some other message than the one about size.
  append_chunk(png, "IDAT", {0x78, 0x9C});
  append_chunk(png, "IEND", {});
  return png;
}

// A 16-colour picture in the standard colours: bands, single pixels and runs.
Picture standard_picture(std::uint16_t width, std::uint16_t height) {
  Picture picture{.width = width, .height = height, .planes = 4, .palette = standard_palette(), .pixels = {}};
  // Bands are 20 pixels wide and 10 high, and every seventh column breaks them with a value of its
  // own. At y = 10, x = 22 gives 22 / 20 + 10 / 10 = 2, while x = 21 gives (21 + 10) % 16 = 15.
  // The remainder keeps each value within 4 planes.
  for (unsigned y = 0; y < height; ++y)
    for (unsigned x = 0; x < width; ++x)
      picture.pixels.push_back(static_cast<std::uint8_t>((x % 7 == 0 ? x + y : x / 20 + y / 10) % 16));
  return picture;
}

struct PixelSizeCase {
  std::uint32_t width;
  std::uint32_t height;
};

// googletest builds a new fixture object for each test, so files made in one test are not seen by
// the next.
class Sdpic : public testing::Test {
 protected:
  std::filesystem::path file(const std::string& name) const { return directory.path() / name; }
  // The picture's colours as red, green, blue a pixel, through netpbm's reader of a PNG (or a PPM).
  Bytes png_colours(const std::filesystem::path& image) const {
    // Each call overwrites this one file in the test's directory, so a test that compares the
    // directory's names has to take that into account.
    const auto ppm = file("colours.ppm");
    // The extension is compared exactly: a name that does not end in lower-case .png is read as a
    // PPM. The path enters the shell command unquoted, so it must hold no spaces.
    const std::string reader = image.extension() == ".png" ? "pngtopnm " : "ppmtoppm < ";
    // A failed reader gives no colours at all, which callers notice as a wrong size or an unequal
    // result.
    if (std::system((reader + image.string() + " > " + ppm.string() + " 2>/dev/null").c_str()) != 0)
      return {};
    const Bytes bytes = read_bytes(ppm);
    // "P6\nW H\n255\n": the pixels follow the fourth separator.
    std::size_t at = 0;
    // The step past a separator happens before the count is tested again, so `at` ends on the
    // first pixel byte: 13 for "P6\n96 40\n255\n". If the file ends sooner, `at` stops at its size
    // and the result is empty.
    for (int separators = 0; at < bytes.size() && separators < 4; ++at)
      if (bytes[at] == '\n' || bytes[at] == ' ') ++separators;
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end());
  }
  testing_support::TempDir directory;
};

// A bad file, what info and unpack say of it, and that both end with 2.
struct BadPicture {
  // Also becomes part of the googletest name, so it must be unique in the table and hold only
  // letters, digits and underscores.
  std::string name;
  // Changes a well-formed file in place; it may shorten it or replace it altogether.
  std::function<void(Bytes&)> spoil;
  // Looked for as a part of the error text, so it can leave out numbers that depend on the packed
  // size.
  std::string message;
};

// Where the picture header starts in the file. The tests count from here: width at 0x0B, height at
// 0x0D, bytes in a row at 0x0F, planes at 0x11, the word that tells stored from packed rows at
// 0x13, and the palette at 0x36.
constexpr std::size_t image_start = 0x40;

// Each entry spoils the same packed picture of 80 x 60 in one way, so that only the named check
// can fail. Cutting at 0x100 keeps the header but only 202 of the palette's 768 bytes (0x100 -
// 0x36). Sides of 0xFFFF ask for 4294836225 pixels, far over the limit in the message, though each
// side fits its word.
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
    // More planes than 4 are a byte a pixel: the 4-plane picture's rows of 10 bytes are too short.
    {"planes_5_rows_too_short", [](Bytes& f) { put_word(f, image_start + 0x11, 5); },
     "rows of 10 bytes cannot hold 80 pixels"},
    {"planes_huge_rows_too_short", [](Bytes& f) { put_word(f, image_start + 0x11, 40000); },
     "rows of 10 bytes cannot hold 80 pixels"},
    {"stored_with_short_data",
     [](Bytes& f) { put_word(f, image_start + 0x13, 1), f.resize(image_start + 0x12B0 + 1000); },
     "data ends after 25 of its 60 rows"},
    {"packed_data_ending_early", [](Bytes& f) { f.resize(f.size() - 40); }, "data ends after"},
    {"too_many_pixels_to_unpack",
     [](Bytes& f) { put_word(f, image_start + 0x0B, 0xFFFF), put_word(f, image_start + 0x0D, 0xFFFF); },
     "more than 16777216 to unpack"},
};

// Joins the temporary directory to a table entry, so every bad file is a test of its own with its
// own directory.
class SdpicBadPicture : public Sdpic, public testing::WithParamInterface<BadPicture> {};

TEST_P(SdpicBadPicture, InfoAndUnpackNameTheFileAndWhatIsWrong) {
  // Stored rows of 80 pixels in 4 planes are 40 bytes: 1000 bytes of data hold 25 rows.
  Bytes bytes = written(standard_picture(80, 60));
  // The spoiling comes before the file is written, so both commands below read the same bad bytes.
  GetParam().spoil(bytes);
  const auto picture = file("bad.exe");
  write_bytes(picture, bytes);
  for (const auto& arguments :
       {std::vector<std::string>{"info", picture.string()},
        std::vector<std::string>{"unpack", picture.string(), file("out.png").string()}}) {
    const Outcome run = sdpic(arguments);
    EXPECT_EQ(run.exit_code, exit_bad_input) << arguments[0];
    // The message has to begin with the program and the path as it was given; what is wrong is
    // checked apart from that.
    EXPECT_NE(run.err.find("sdpic: " + picture.string() + ": "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << arguments[0] << ": " << run.err;
  }
}

// Names each test after its entry instead of its index, so a failure tells which file was bad.
INSTANTIATE_TEST_SUITE_P(Files, SdpicBadPicture, testing::ValuesIn(bad_pictures),
                         [](const auto& test_case) { return test_case.param.name; });

TEST_F(Sdpic, UnpacksAsFarAsTheDataGoesAndColoursTheRestWithColour0) {
  // Stored rows of 4 planes: the data ends after `rows` rows and planes 0 and 1 of the next. The larger
  // pictures are written a few rows at a time, and a row wider than a piece alone.
  struct Cut {
    // `rows` counts the whole rows kept and must be less than `height`, so that there is a next
    // row to cut in two.
    std::uint16_t width, height, rows;
  };
  for (const Cut cut : {Cut{80, 60, 10}, Cut{320, 100, 60}, Cut{20000, 3, 1}}) {
    const Picture picture = standard_picture(cut.width, cut.height);
    Bytes bytes = written(picture, {.packed = false});
    // One plane's share of a row, a bit a pixel rounded up to whole bytes: 10 for 80 pixels, 2500
    // for 20000.
    const std::size_t plane_line = (cut.width + 7) / 8;
    // For 80 x 60 cut at 10 rows this keeps (10 * 4 + 2) * 10 = 420 bytes of data. It relies on
    // stored rows holding their four planes one after the other, which is why the picture is
    // written unpacked.
    bytes.resize(image_start + viewer_data_offset + (cut.rows * 4 + 2) * plane_line);
    write_bytes(file("short.exe"), bytes);
    for (const std::string output : {"short.png", "short.ppm"}) {
      SCOPED_TRACE(output + " of " + std::to_string(cut.width) + " x " + std::to_string(cut.height));
      const Outcome run = sdpic({"unpack", file("short.exe").string(), file(output).string()});
      // The input counts as bad even though an image of full size is still written, as the checks
      // below show.
      EXPECT_EQ(run.exit_code, exit_bad_input);
      EXPECT_NE(run.err.find("ends after " + std::to_string(cut.rows) + " of its"), std::string::npos)
          << run.err;
      const Bytes colours = png_colours(file(output));
      // Has to stop the test on a mismatch, since the loop indexes `colours` up to this size; an
      // image that netpbm could not read arrives here as 0 bytes.
      ASSERT_EQ(colours.size(), std::size_t{cut.width} * cut.height * 3);
      const auto palette = standard_palette();
      for (std::size_t pixel = 0; pixel < std::size_t{cut.width} * cut.height; ++pixel) {
        const std::size_t row = pixel / cut.width;
        // In the row that was cut only planes 0 and 1 are there, so the two low bits survive and
        // the others count as 0: colour 13 (1101 in binary) becomes 1. Rows after it are colour 0
        // throughout.
        const unsigned value = row < cut.rows    ? picture.pixels[pixel]
                               : row == cut.rows ? picture.pixels[pixel] & 3
                                                 : 0;
        ASSERT_EQ(colours[pixel * 3], palette[value * 3]) << pixel;
        ASSERT_EQ(colours[pixel * 3 + 2], palette[value * 3 + 2]) << pixel;
      }
    }
  }
}

TEST_F(Sdpic, RefusesPngFilesItCannotRead) {
  write_bytes(file("text.png"), {'h', 'e', 'l', 'l', 'o', '\n', 'w', 'o', 'r', 'l', 'd'});
  write_bytes(file("empty.png"), {});
  // Two ways to be too large: 60000 fits in 16 bits but the product is 3600000000 pixels, while
  // 70000 x 10 is few pixels with a side that 16 bits cannot hold.
  write_bytes(file("huge.png"), png_claiming(60000, 60000));
  write_bytes(file("wide.png"), png_claiming(70000, 10));
  Bytes cut = png_claiming(10, 10);
  // Keeps the signature, the IHDR chunk's length and type and the width, and ends before the
  // height. The file is thus recognisably PNG but unreadable, unlike text.png.
  cut.resize(20);
  write_bytes(file("cut.png"), cut);
  // missing.png is deliberately never written.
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
  // All the cases name the same output, so one look at the end shows that none of them created it.
  EXPECT_FALSE(std::filesystem::exists(file("out.exe")));
}

TEST_F(Sdpic, MakesPicturesThatUnpackToTheImagesColours) {
  // A PNG written by netpbm from standard colours only, so that every choice can keep them exactly.
  const Picture source = standard_picture(96, 40);
  Bytes ppm;
  const std::string head = "P6\n96 40\n255\n";
  ppm.assign(head.begin(), head.end());
  // Turns each colour number into its three palette bytes, so the PPM holds exactly the colours
  // that make is later expected to give back.
  for (std::uint8_t value : source.pixels)
    ppm.insert(ppm.end(), source.palette.begin() + value * 3, source.palette.begin() + value * 3 + 3);
  write_bytes(file("source.ppm"), ppm);
  ASSERT_EQ(std::system(("pnmtopng " + file("source.ppm").string() + " > " + file("source.png").string() +
                         " 2>/dev/null")
                            .c_str()),
            0);
  // The pixels without the header, the form in which png_colours returns an image.
  const Bytes source_colours(ppm.begin() + static_cast<std::ptrdiff_t>(head.size()), ppm.end());

  struct Choice {
    std::vector<std::string> options;
    std::uint16_t planes;
  };
  // The same option in its forms: absent, joined by '=', followed by its value, and short. Only
  // 256 colours need 8 planes. At 96 x 40 the image fits every screen, so no scaling disturbs the
  // exact comparison.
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
    // The upper-case extension has to select PPM as well. Here the whole file is compared, so its
    // header must match `head` byte for byte, not only its pixels.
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
  // Greys of 20 and 235 are near black and white but equal to neither, so the colours have to be
  // chosen and not just copied. Three equal bytes make one grey pixel.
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
  // The image is 64 wide, so i % 64 is the column: the left half must be value 0 and the right
  // half 1.
  for (std::size_t i = 0; i < pixels->pixels.size(); ++i)
    ASSERT_EQ(pixels->pixels[i], i % 64 < 32 ? 0 : 1) << i;
}

TEST_F(Sdpic, SaysWhatAFileHolds) {
  // 700 is no multiple of 8 and is wider than 640: a plane's row rounds up from 87.5 to 88 bytes,
  // and info has to say that only the left 640 columns are shown.
  write_bytes(file("picture.exe"), written(standard_picture(700, 20)));
  const Outcome run = sdpic({"info", file("picture.exe").string()});
  EXPECT_EQ(run.exit_code, exit_done) << run.err;
  // Each part is sought by itself, so the layout between them can change without breaking the
  // test.
  for (const std::string part :
       {"700 x 20, 4 planes (16 colours)", "88 bytes, run-length packed", "20 of 20 rows whole",
        "VGA (its top-left 640 x 20)", "the 8086 viewer that sdpic writes", "A7CEh", "\"sdpic 1.0\"",
        "#000000 #0000AA #00AA00"})
    EXPECT_NE(run.out.find(part), std::string::npos) << part << " in\n" << run.out;
}

TEST_F(Sdpic, ReportsAnOutputItCannotWriteWithExitCode1) {
  write_bytes(file("picture.exe"), written(standard_picture(16, 2)));
  // The parent directory is never created, so opening the output fails while the input is good.
  // That must give another exit code than a bad input does.
  const auto nowhere = file("no such directory") / "out.png";
  const Outcome run = sdpic({"unpack", file("picture.exe").string(), nowhere.string()});
  EXPECT_EQ(run.exit_code, exit_output_failed);
  // The whole error stream is compared, so any further line would fail the test; the reason is the
  // system's own text for a missing path.
  EXPECT_EQ(run.err, "sdpic: " + nowhere.string() + ": No such file or directory\n");
}

TEST(SdpicCommandLine, AnswersHelpVersionAndMistakes) {
  struct Case {
    std::vector<std::string> arguments;
    int exit_code;
    std::string out_part;
    std::string err_part;
  };
  // An empty part matches any text, since find("") gives 0, and so leaves that stream unchecked.
  // The files named here are not made by the test: a mistake in the command line has to be
  // reported before any attempt to open them.
  const Case cases[] = {
      {{"--help"}, exit_done, "sdpic unpack [--format=png|ppm] PICTURE.exe IMAGE.png", ""},
      {{"-h"}, exit_done, "sdpic make [--colours=16|2|256|standard] [--size=WIDTHxHEIGHT | --no-scale]", ""},
      {{"--help"}, exit_done, "man 1 sdpic", ""},
      {{"--help"},
       exit_done,
       "Exit status: 0 done, 1 an output (a file, or the standard output) could not be written",
       ""},
      {{"--help"}, exit_done, "OMP_WAIT_POLICY", ""},
      {{"--version"}, exit_done, "sdpic (dos-pranks) 1.0.0\n", ""},
      {{"make", "--help"}, exit_done, "Usage: sdpic make", ""},
      {{}, exit_bad_input, "", "needs a command"},
      {{"frobnicate"}, exit_bad_input, "", "unknown command 'frobnicate'"},
      {{"make", "one.png"}, exit_bad_input, "", "needs a PNG file to read and a file to write"},
      {{"make", "--colours=7", "a.png", "b.exe"}, exit_bad_input, "", "not '7'"},
      {{"make", "--colours"}, exit_bad_input, "", "'--colours' needs a value"},
      {{"make", "--dither", "a.png", "b.exe"}, exit_bad_input, "", "sdpic: make: unknown option '--dither'"},
      {{"make", "--no-scale=yes", "a.png", "b.exe"}, exit_bad_input, "", "'--no-scale' takes no value"},
      {{"make", "--size=10x10", "--no-scale", "a.png", "b.exe"}, exit_bad_input, "", "cannot both"},
      {{"make", "--format=gif", "a.png", "b"}, exit_bad_input, "", "--format is exe, not 'gif'"},
      {{"unpack", "a.exe"}, exit_bad_input, "", "needs a picture file to read and an image file to write"},
      {{"unpack", "--format", "jpg", "a.exe", "b"}, exit_bad_input, "", "--format is png or ppm, not 'jpg'"},
      {{"unpack", "-x", "a.exe", "b.png"}, exit_bad_input, "", "sdpic: unpack: unknown option '-x'"},
      {{"info"}, exit_bad_input, "", "sdpic: info: needs a picture file"},
  };
  for (const Case& test : cases) {
    const Outcome run = sdpic(test.arguments);
    EXPECT_EQ(run.exit_code, test.exit_code) << testing::PrintToString(test.arguments);
    EXPECT_NE(run.out.find(test.out_part), std::string::npos) << run.out;
    EXPECT_NE(run.err.find(test.err_part), std::string::npos) << run.err;
    // Whatever the mistake, the message must also point the user to the help.
    if (test.exit_code != exit_done) {
      EXPECT_NE(run.err.find("sdpic --help"), std::string::npos);
    }
  }
}

TEST(SdpicCommandLine, TheHelpsDescriptionsFitEightyColumns) {
  const Outcome help = sdpic({"--help"});
  std::istringstream lines(help.out);
  std::string words;
  for (std::string line; std::getline(lines, line);) {
    // Descriptions are the lines indented by at least six spaces; others, such as the usage lines,
    // are not held to the width.
    if (!line.starts_with("      ")) continue;
    EXPECT_LE(line.size(), 80u) << line;
    // Drops five of the six spaces and keeps one, which parts the last word of a line from the
    // first of the next once they are joined.
    words += line.substr(5);
  }
  // Broken between words, none lost: the whole of make's description, in one piece again.
  EXPECT_NE(words.find(" --size gives the size exactly, --no-scale keeps the image's own tell what"),
            std::string::npos)
      << words;
}

TEST(SdpicCommandLine, RefusesSizesThatAreNoSize) {
  // Covers zero, missing, signed, spaced and surplus numbers, and two that are well formed but too
  // large: 65536 does not fit in 16 bits, and 4097 x 4097 is 16785409 pixels, just over 16777216
  // though each side is small. The empty string makes the argument "--size=".
  for (const std::string size : {"0x10", "10x0", "10", "x10", "10x", "65536x1", "+5x5", "5x5x5", "abc",
                                 "4097x4097", "10 x10", "-1x5", ""}) {
    const Outcome run = sdpic({"make", "--size=" + size, "a.png", "b.exe"});
    EXPECT_EQ(run.exit_code, exit_bad_input) << size;
    EXPECT_NE(run.err.find("sdpic: make: --size is WIDTHxHEIGHT"), std::string::npos)
        << size << ": " << run.err;
  }
}

// A PNG of netpbm's making, of one colour.
void make_png(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height) {
  // The shell reports the status of the pipeline's last program, pnmtopng. A failed ASSERT needs a
  // function returning void and leaves only this one, so the calling test goes on.
  ASSERT_EQ(std::system(("ppmmake rgb:20/60/a0 " + std::to_string(width) + " " + std::to_string(height) +
                         " | pnmtopng > " + path.string() + " 2>/dev/null")
                            .c_str()),
            0);
}

// How an output may name its input: the file is left as it was, and so is the directory.
TEST_F(Sdpic, RefusesAnOutputThatIsTheInput) {
  write_bytes(file("picture.exe"), written(standard_picture(16, 2)));
  // A PNG under an .exe name: make reads it by its content and would accept the name for its
  // output, so only its being the input can be the reason to refuse.
  make_png(file("image.exe"), 8, 8);
  // A hard link shares no part of its path with the input yet is the same file, so comparing
  // names, even resolved ones, would not find it.
  std::filesystem::create_hard_link(file("picture.exe"), file("hard link.png"));
  std::filesystem::create_symlink(file("picture.exe"), file("symbolic link.ppm"));
  std::filesystem::create_directory(file("sub"));
  // A relative link is resolved from the directory it lies in, so "../image.exe" leads from sub to
  // the image beside it.
  std::filesystem::create_symlink("../image.exe", file("sub") / "image link.exe");
  const Bytes picture = read_bytes(file("picture.exe"));
  const Bytes image = read_bytes(file("image.exe"));
  // Taken after all links are made and before the first command, so any later difference is
  // sdpic's doing.
  const auto names = names_in(directory.path());
  // The relative names in the cases are resolved from here.
  const testing_support::ScopedCurrentDirectory here(directory.path());
  // Input and output must be the last two arguments, as the expected message is built from them.
  // --format=png is needed where the output ends in .exe, or unpack would refuse the name for its
  // extension instead.
  const std::vector<std::string> cases[] = {
      {"make", "image.exe", "image.exe"},
      {"make", "image.exe", "./image.exe"},
      {"make", file("image.exe").string(), "sub/../image.exe"},
      {"make", "image.exe", "sub/image link.exe"},
      {"unpack", "--format=png", "picture.exe", file("picture.exe").string()},
      {"unpack", "picture.exe", "hard link.png"},
      {"unpack", "./picture.exe", "symbolic link.ppm"},
  };
  for (const auto& arguments : cases) {
    const Outcome run = sdpic(arguments);
    EXPECT_EQ(run.exit_code, exit_bad_input) << testing::PrintToString(arguments);
    // Both names appear as they were typed, not in resolved form.
    EXPECT_EQ(run.err, "sdpic: " + arguments.back() + ": is the input file " +
                           arguments[arguments.size() - 2] + "; give the output another name\n");
  }
  EXPECT_EQ(read_bytes(file("picture.exe")), picture);
  EXPECT_EQ(read_bytes(file("image.exe")), image);
  // names_in lists names with a leading dot too, so a temporary file left behind would show up
  // here.
  EXPECT_EQ(names_in(directory.path()), names);
  // The link itself must survive; putting a new file in its place would leave picture.exe intact
  // and still be wrong.
  EXPECT_TRUE(std::filesystem::is_symlink(file("symbolic link.ppm")));
}

// Each output name that a command takes or refuses, and what a name it takes gets.
TEST_F(Sdpic, AnOutputsExtensionInAnyCaseOrTheFormatOptionPicksItsFormat) {
  write_bytes(file("picture.exe"), written(standard_picture(16, 2)));
  make_png(file("image.png"), 8, 8);
  struct Case {
    std::string command;
    std::string option;
    std::string name;
    std::string begins;  // what the file written begins with; empty: refused
  };
  const std::string png = "\x89PNG", ppm = "P6\n", program = "MZ";
  // Only the last extension counts, so out.png.bak is refused, and --format outranks it: out.png
  // with --format=ppm holds a PPM.
  const Case cases[] = {
      {"unpack", "", "out.png", png},
      {"unpack", "", "OUT.PNG", png},
      {"unpack", "", "out.Ppm", ppm},
      {"unpack", "", "out.pnm", ppm},
      {"unpack", "", "OUT.PNM", ppm},
      {"unpack", "", "out.jpg", ""},
      {"unpack", "", "out", ""},
      {"unpack", "", "out.png.bak", ""},
      {"unpack", "", "out.exe", ""},
      {"unpack", "--format=png", "out.jpg", png},
      {"unpack", "--format=ppm", "out.png", ppm},
      {"unpack", "--format=ppm", "out", ppm},
      {"make", "", "out.exe", program},
      {"make", "", "OUT.EXE", program},
      {"make", "", "out.Com", program},
      {"make", "", "out.png", ""},
      {"make", "", "out", ""},
      {"make", "", "out.exe.txt", ""},
      {"make", "--format=exe", "out", program},
  };
  for (const Case& c : cases) {
    const std::string input = file(c.command == "make" ? "image.png" : "picture.exe").string();
    std::vector<std::string> arguments{c.command};
    // An empty string would be passed on as an argument of its own, so it is left out.
    if (!c.option.empty()) arguments.push_back(c.option);
    arguments.insert(arguments.end(), {input, file(c.name).string()});
    const Outcome run = sdpic(arguments);
    if (c.begins.empty()) {
      EXPECT_EQ(run.exit_code, exit_bad_input) << c.name;
      const std::string written_names = c.command == "make" ? "*.exe or *.com" : "*.png, *.ppm or *.pnm";
      EXPECT_NE(run.err.find("sdpic: " + file(c.name).string() + ": " + c.command + " writes files named " +
                             written_names),
                std::string::npos)
          << run.err;
      EXPECT_FALSE(std::filesystem::exists(file(c.name))) << c.name;
      continue;
    }
    ASSERT_EQ(run.exit_code, exit_done) << c.name << ": " << run.err;
    const Bytes bytes = read_bytes(file(c.name));
    // The shorter of the two lengths keeps the range inside a file that is smaller than its
    // expected beginning.
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(
                                                             std::min(bytes.size(), c.begins.size()))),
              c.begins)
        << c.option << " " << c.name;
    // Names come back in later cases: "out" is written with --format=ppm and then refused by make,
    // where it must not exist.
    std::filesystem::remove(file(c.name));
  }
  // Only the two inputs may remain, so neither a refusal nor a success leaves a temporary file.
  EXPECT_EQ(names_in(directory.path()), (std::set<std::string>{"image.png", "picture.exe"}));
}

// An image fitted to the largest screen of its colours, or sized as asked, with its size read from the
// picture header's words at 0Bh and 0Dh and, unpacked, by netpbm.
TEST_F(Sdpic, MakeFitsTheImageToTheLargestScreenOfItsColours) {
  struct Case {
    PixelSizeCase image;
    std::vector<std::string> options;
    PixelSizeCase made;
    std::string said;  // on stderr after "sdpic: IMAGE: "; empty: nothing
  };
  // Fitting uses the smaller of the two ratios and never enlarges: 400 x 300 on 320 x 200 shrinks
  // by 200 / 300, and 266.67 rounds to 267. 100 x 50 stays as it is. --size ignores the
  // proportions, and --no-scale keeps even an image larger than the screen.
  const Case cases[] = {
      {{1920, 1080}, {}, {640, 360}, "scaled 1920 x 1080 to 640 x 360 to fit 640 x 480"},
      {{800, 600}, {"--colours=2"}, {640, 480}, "scaled 800 x 600 to 640 x 480 to fit 640 x 480"},
      {{960, 540}, {"--colours=standard"}, {640, 360}, "scaled 960 x 540 to 640 x 360 to fit 640 x 480"},
      {{1920, 1080}, {"--colours=256"}, {320, 180}, "scaled 1920 x 1080 to 320 x 180 to fit 320 x 200"},
      {{500, 1000}, {}, {240, 480}, "scaled 500 x 1000 to 240 x 480 to fit 640 x 480"},
      {{640, 480}, {}, {640, 480}, ""},
      {{100, 50}, {}, {100, 50}, ""},
      {{400, 300}, {"--colours=256"}, {267, 200}, "scaled 400 x 300 to 267 x 200 to fit 320 x 200"},
      {{100, 50}, {"--size=300x40"}, {300, 40}, "scaled 100 x 50 to 300 x 40"},
      {{1920, 1080}, {"--no-scale"}, {1920, 1080}, ""},
  };
  for (const Case& c : cases) {
    const auto image =
        file("image_" + std::to_string(c.image.width) + "x" + std::to_string(c.image.height) + ".png");
    // Images are named by their size, so cases of the same size, such as the three of 1920 x 1080,
    // share one file.
    if (!std::filesystem::exists(image)) make_png(image, c.image.width, c.image.height);
    std::vector<std::string> arguments{"make"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    arguments.insert(arguments.end(), {image.string(), file("made.exe").string()});
    const Outcome run = sdpic(arguments);
    ASSERT_EQ(run.exit_code, exit_done) << run.err;
    EXPECT_EQ(run.err, c.said.empty() ? "" : "sdpic: " + image.string() + ": " + c.said + "\n");
    const Bytes made = read_bytes(file("made.exe"));
    // The last byte read below is at 0x4E, so the file has to be longer than that.
    ASSERT_GT(made.size(), 0x40u + 0x0Eu);
    // Low byte first: 640 is stored as 0x80, 0x02, and 0x80 | 0x02 << 8 gives 640 again, the shift
    // being done before the or.
    EXPECT_EQ(made[0x40 + 0x0B] | made[0x40 + 0x0C] << 8, c.made.width) << testing::PrintToString(arguments);
    EXPECT_EQ(made[0x40 + 0x0D] | made[0x40 + 0x0E] << 8, c.made.height) << testing::PrintToString(arguments);
    ASSERT_EQ(sdpic({"unpack", file("made.exe").string(), file("made.png").string()}).exit_code, exit_done);
    const auto described = file("described.txt");
    ASSERT_EQ(
        std::system(("pngtopnm " + file("made.png").string() + " | pnmfile > " + described.string()).c_str()),
        0);
    const Bytes text = read_bytes(described);
    // pnmfile states the size as "640 by 360", which confirms the pixels really unpacked and not
    // just what the header claims.
    EXPECT_NE(std::string(text.begin(), text.end())
                  .find(std::to_string(c.made.width) + " by " + std::to_string(c.made.height)),
              std::string::npos)
        << std::string(text.begin(), text.end());
  }
}

// A picture of `planes` planes, a byte a pixel in rows of `line_bytes`, laid down by hand: the pixels
// count up from row to row, and palette entry i is (i, 255 - i, i / 2).
Bytes byte_a_pixel_file(std::uint16_t planes, std::uint16_t width, std::uint16_t height,
                        std::uint16_t line_bytes) {
  // Borrows the viewer and header of a stored 4-plane picture, cuts off its pixel data and then
  // patches the header. Width and height stay as they were written.
  Bytes file = written(standard_picture(width, height), {.packed = false});
  file.resize(image_start + viewer_data_offset);
  put_word(file, image_start + 0x0F, line_bytes);
  put_word(file, image_start + 0x11, planes);
  for (unsigned entry = 0; entry < 256; ++entry) {
    file[image_start + 0x36 + entry * 3] = static_cast<std::uint8_t>(entry);
    file[image_start + 0x36 + entry * 3 + 1] = static_cast<std::uint8_t>(255 - entry);
    file[image_start + 0x36 + entry * 3 + 2] = static_cast<std::uint8_t>(entry / 2);
  }
  // Fills the row to line_bytes, not just to the width, so bytes beyond the last pixel hold
  // plausible values that a reader must skip. Values wrap at 256.
  for (unsigned y = 0; y < height; ++y)
    for (unsigned x = 0; x < line_bytes; ++x) file.push_back(static_cast<std::uint8_t>(y * 7 + x));
  return file;
}

TEST_F(Sdpic, PicturesOf5To8PlanesAreOfAByteAPixelIn256Colours) {
  for (const std::uint16_t planes :
       {std::uint16_t{5}, std::uint16_t{6}, std::uint16_t{7}, std::uint16_t{8}}) {
    const auto picture = file("planes_" + std::to_string(planes) + ".exe");
    // Rows of 33 bytes for 30 pixels: a reader that took the width for the row's length would
    // drift by 3 bytes with each row.
    write_bytes(picture, byte_a_pixel_file(planes, 30, 12, 33));
    const Outcome info = sdpic({"info", picture.string()});
    EXPECT_EQ(info.exit_code, exit_done) << info.err;
    for (const std::string& part : std::vector<std::string>{
             "30 x 12, " + std::to_string(planes) + " planes (a byte a pixel, 256 colours)",
             "33 bytes, stored", "12 of 12 rows whole", "shown on:  VGA\n", "#00FF00 #01FE00 #02FD01",
             "(256 entries)"})
      EXPECT_NE(info.out.find(part), std::string::npos) << part << " in\n" << info.out;
    const Outcome unpacked = sdpic({"unpack", picture.string(), file("unpacked.png").string()});
    ASSERT_EQ(unpacked.exit_code, exit_done) << unpacked.err;
    const Bytes colours = png_colours(file("unpacked.png"));
    ASSERT_EQ(colours.size(), 30u * 12 * 3);
    for (unsigned y = 0; y < 12; ++y)
      for (unsigned x = 0; x < 30; ++x) {
        // Works the pixel out from its position by the rule of byte_a_pixel_file; the colour
        // checks then follow from its palette, so value 2 must be (2, 253, 1).
        const unsigned value = (y * 7 + x) % 256;
        const std::size_t at = (y * 30 + x) * 3;
        ASSERT_EQ(colours[at], value) << planes << " at " << x << ", " << y;
        ASSERT_EQ(colours[at + 1], 255 - value);
        ASSERT_EQ(colours[at + 2], value / 2);
      }
  }
}

// At namespace scope so that the lambda below can change it without a capture.
int shown_pictures = 0;

TEST(SdpicCommandLine, RunsAndListsTheCommandsOfAHost) {
  // As main/ adds the commands that need a host to show a picture.
  const Command show{"show", "PICTURE.EXE", "show a picture",
                     [](std::span<const std::string> arguments, Streams&) {
                       // Receives only what follows the command's name, so "show a.exe" adds 1.
                       shown_pictures += static_cast<int>(arguments.size());
                       // An arbitrary status, to see that sdpic_main hands a host command's result
                       // back unchanged.
                       return 7;
                     }};
  TextOut out;
  TextOut err;
  Streams streams{out, err};
  const std::vector<std::string> show_one{"show", "a.exe"};
  EXPECT_EQ(sdpic_main(show_one, streams, std::span(&show, 1)), 7);
  EXPECT_EQ(shown_pictures, 1);
  const std::vector<std::string> help{"--help"};
  EXPECT_EQ(sdpic_main(help, streams, std::span(&show, 1)), exit_done);
  EXPECT_NE(out.text().find("sdpic show PICTURE.EXE\n      show a picture"), std::string::npos) << out.text();
  // Without the extra span the same arguments name an unknown command: a host's commands last only
  // for the call that passes them.
  EXPECT_EQ(sdpic_main(show_one, streams), exit_bad_input);
}

}  // namespace
}  // namespace picshow::tool
