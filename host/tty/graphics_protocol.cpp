/*
 * Turns the terminal's replies about pixels into a protocol, a cell size and an image limit. The
 * questions come from graphics_questions; each reply then goes through note_graphics_answer, which
 * hands the body to a parser and stores what passes in a GraphicsAnswers. choose_graphics,
 * cell_size and picture_limit read that record, so they belong after the replies are in. A reply
 * that fails its parser leaves the record as it was, so a garbled answer leads to the same
 * fallbacks as silence.
 */
#include "host/tty/graphics_protocol.h"

#include <algorithm>
#include <charconv>

#include "host/tty/control_sequences.h"

namespace host {

namespace {

// Larger than any screen's pixels; a report beyond it is taken as garbage.
constexpr int largest_pixels = 100'000;
// DA1 attribute 4: sixel graphics (VT240, VT340, xterm -ti vt340, foot, mlterm, WezTerm, tmux 3.4).
constexpr int sixel_attribute = 4;
// XTSMGRAPHICS: the item of the sixel geometry, and the status of success.
constexpr int sixel_geometry_item = 2;
constexpr int graphics_attribute_success = 0;
// xterm's maxGraphicSize by default: a sixel image larger than this it does not show.
constexpr PixelLimit xterm_sixel_limit{1000, 1000};

// A decimal number that is the whole of `text`; nullopt otherwise.
std::optional<int> number(std::string_view text) {
  // Nine digits at most, so the largest value, 999999999, fits an int. Empty text fails too, which
  // makes a report with a blank parameter fail as a whole.
  if (text.empty() || text.size() > 9) return std::nullopt;
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character it cannot use: "12x" yields 12 with `end` at the x,
  // and only this comparison turns it down. A leading minus does pass, so callers check the sign
  // themselves.
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Splits at `separator`, calling `each` on every piece until it returns false.
template <typename Each>
void for_each_piece(std::string_view text, char separator, Each each) {
  // Empty text still yields one empty piece, and "4;" yields "4" and then an empty one.
  for (;;) {
    const std::size_t at = text.find(separator);
    if (!each(text.substr(0, at))) return;
    if (at == std::string_view::npos) return;
    text.remove_prefix(at + 1);
  }
}

}  // namespace

std::optional<bool> kitty_query_answer(std::string_view body, int image_id) {
  // The keys come as key=value pairs split by commas, then ';' and the message: "i=31;OK".
  const std::size_t semicolon = body.find(';');
  if (semicolon == std::string_view::npos) return std::nullopt;
  bool ours = false;
  for_each_piece(body.substr(0, semicolon), ',', [&](std::string_view pair) {
    // A key without a valid number gives nullopt, which equals no id. If i comes twice, the last
    // one counts.
    if (pair.starts_with("i=")) ours = number(pair.substr(2)) == image_id;
    return true;
  });
  if (!ours) return std::nullopt;
  // False means that the terminal answered this very query with something other than OK, unlike
  // the nullopt above.
  return body.substr(semicolon + 1) == "OK";
}

bool attributes_name_sixel(std::string_view parameters) {
  bool sixel = false;
  bool first = true;
  for_each_piece(parameters, ';', [&](std::string_view piece) {
    // The first parameter is the terminal's class (62 for a VT220 ...), not an attribute.
    if (!first && number(piece) == sixel_attribute) sixel = true;
    first = false;
    // Stops at the first match: "62;4;6" skips 62, matches 4 and never looks at 6. A lone "4" is
    // taken as the class and gives false.
    return !sixel;
  });
  return sixel;
}

std::optional<PixelReport> pixel_report(std::string_view parameters) {
  int values[3] = {};
  int count = 0;
  bool good = true;
  for_each_piece(parameters, ';', [&](std::string_view piece) {
    const std::optional<int> value = number(piece);
    // The count is tested before the store below, so a fourth parameter ends the parse instead of
    // writing past the array.
    if (!value || count == 3) {
      good = false;
      return false;
    }
    values[count++] = *value;
    return true;
  });
  // Fewer than three parameters fail here. "6;20;10" passes as a cell 20 pixels tall and 10 wide:
  // height comes before width.
  if (!good || count != 3 || (values[0] != 4 && values[0] != 6)) return std::nullopt;
  if (values[1] <= 0 || values[2] <= 0 || values[1] > largest_pixels || values[2] > largest_pixels)
    return std::nullopt;
  return PixelReport{values[0], values[1], values[2]};
}

std::optional<SixelGeometry> sixel_geometry(std::string_view parameters) {
  int values[4] = {};
  int count = 0;
  bool good = true;
  for_each_piece(parameters, ';', [&](std::string_view piece) {
    const std::optional<int> value = number(piece);
    if (!value || count == 4) {
      good = false;
      return false;
    }
    values[count++] = *value;
    return true;
  });
  // Unlike the window reports, width comes before height here: "2;0;1000;800" is 1000 wide and 800
  // tall.
  if (!good || count != 4 || values[0] != sixel_geometry_item || values[1] != graphics_attribute_success)
    return std::nullopt;
  if (values[2] <= 0 || values[3] <= 0 || values[2] > largest_pixels || values[3] > largest_pixels)
    return std::nullopt;
  return SixelGeometry{values[2], values[3]};
}

std::optional<CellSize> cell_size(const GraphicsAnswers& answers, int columns, int rows) {
  if (answers.cell_width_px > 0 && answers.cell_height_px > 0)
    return CellSize{answers.cell_width_px, answers.cell_height_px};
  if (answers.area_width_px > 0 && answers.area_height_px > 0 && columns > 0 && rows > 0) {
    // Division rounds down: 1283 pixels over 80 columns give 16, so the cells together never
    // exceed the reported area.
    const CellSize size{answers.area_width_px / columns, answers.area_height_px / rows};
    // An area with fewer pixels than cells divides to 0, which is no usable size.
    if (size.width_px > 0 && size.height_px > 0) return size;
  }
  return std::nullopt;
}

GraphicsChoice choose_graphics(GraphicsSetting setting, const GraphicsAnswers& answers, bool in_tmux) {
  switch (setting) {
    case GraphicsSetting::kitty:
      return {GraphicsProtocol::kitty, FontCells::pixels};
    case GraphicsSetting::sixel:
      return {GraphicsProtocol::sixel, FontCells::pixels};
    case GraphicsSetting::iterm:
      return {GraphicsProtocol::iterm, FontCells::pixels};
    case GraphicsSetting::symbols:
      return {GraphicsProtocol::symbols, FontCells::symbols};
    case GraphicsSetting::stand_ins:
      return {GraphicsProtocol::symbols, FontCells::stand_ins};
    case GraphicsSetting::ask:
      break;
  }
  // Kitty is tested first, so a terminal that offers both gets kitty; inside tmux the sixel test
  // decides.
  if (answers.kitty && !in_tmux) return {GraphicsProtocol::kitty, FontCells::pixels};
  if (answers.sixel) return {GraphicsProtocol::sixel, FontCells::pixels};
  return {GraphicsProtocol::symbols, FontCells::stand_ins};
}

PixelLimit picture_limit(GraphicsProtocol protocol, const GraphicsAnswers& answers) {
  if (protocol != GraphicsProtocol::sixel) return {};
  // Both sizes must be known; one alone is dropped for the default pair.
  if (answers.sixel_width_px > 0 && answers.sixel_height_px > 0)
    return {answers.sixel_width_px, answers.sixel_height_px};
  return xterm_sixel_limit;
}

std::string graphics_questions(GraphicsSetting setting, bool parses_strings) {
  std::string questions;
  if (setting == GraphicsSetting::ask && parses_strings) questions += control::query_kitty_graphics;
  if (setting != GraphicsSetting::symbols && setting != GraphicsSetting::stand_ins) {
    questions += control::query_cell_pixels;
    questions += control::query_text_area_pixels;
  }
  // A forced kitty or iTerm setting skips these, as picture_limit reads the answers for sixel
  // alone.
  if (setting == GraphicsSetting::ask || setting == GraphicsSetting::sixel) {
    questions += control::query_sixel_limit;
    questions += control::query_sixel_geometry;
  }
  return questions;
}

void note_graphics_answer(const TerminalAnswer& answer, GraphicsAnswers& answers) {
  switch (answer.kind) {
    case TerminalAnswer::Kind::device_attributes:
      // Once set, the flag stays, even if a later reply lacks the attribute.
      answers.sixel = answers.sixel || attributes_name_sixel(answer.body);
      break;
    case TerminalAnswer::Kind::kitty_graphics:
      // Comparing the optional with true leaves the flag alone both for a refusal and for an
      // answer to another query.
      if (kitty_query_answer(answer.body, control::kitty_query_image_id) == true) answers.kitty = true;
      break;
    case TerminalAnswer::Kind::window_report:
      if (const auto report = pixel_report(answer.body)) {
        // pixel_report lets only kinds 4 and 6 through, so the other branch is the text area.
        if (report->kind == 6) {
          answers.cell_width_px = report->width_px;
          answers.cell_height_px = report->height_px;
        } else {
          answers.area_width_px = report->width_px;
          answers.area_height_px = report->height_px;
        }
      }
      break;
    case TerminalAnswer::Kind::graphics_attributes:
      // Of the most allowed and the current geometry, the larger: a terminal that tells only the
      // current one has no larger limit that it told.
      if (const auto geometry = sixel_geometry(answer.body)) {
        // Each direction grows by itself: 1000 x 800 followed by 800 x 900 leaves 1000 x 900,
        // whichever reply comes first.
        answers.sixel_width_px = std::max(answers.sixel_width_px, geometry->width_px);
        answers.sixel_height_px = std::max(answers.sixel_height_px, geometry->height_px);
      }
      break;
    case TerminalAnswer::Kind::status_string:
    case TerminalAnswer::Kind::secondary_attributes:
    case TerminalAnswer::Kind::keyboard_flags:
    case TerminalAnswer::Kind::terminal_capabilities:
      break;
  }
}

}  // namespace host
