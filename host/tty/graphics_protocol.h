// Which way the terminal shows pixels, from its answers to the start-up questions: the kitty graphics
// query, DA1's attributes, the cell size in pixels and the largest sixel image. Nothing is taken from
// the terminal's name: a terminal that says nothing gets colour symbols.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host/common/settings.h"
#include "host/tty/status_reply.h"

namespace host {

enum class GraphicsProtocol { symbols, kitty, sixel, iterm };

// How a cell whose pattern a program loaded is drawn: as the pattern's pixels, as the colour symbol
// that comes closest to it, or as the stand-in character the program gave with it.
enum class FontCells { stand_ins, pixels, symbols };

// What the terminal said about pixels.
struct GraphicsAnswers {
  bool kitty = false;     // the kitty graphics query came back OK
  bool sixel = false;     // DA1 named attribute 4
  int cell_width_px = 0;  // 0 where it is not known
  int cell_height_px = 0;
  int area_width_px = 0;  // the text area, for a terminal that tells no cell size
  int area_height_px = 0;
  int sixel_width_px = 0;  // the largest sixel image that XTSMGRAPHICS told, 0 where it did not
  int sixel_height_px = 0;
  friend bool operator==(const GraphicsAnswers&, const GraphicsAnswers&) = default;
};

// How graphics modes and loaded font patterns are shown.
struct GraphicsChoice {
  GraphicsProtocol protocol = GraphicsProtocol::symbols;
  FontCells font_cells = FontCells::stand_ins;
  friend bool operator==(const GraphicsChoice&, const GraphicsChoice&) = default;
};

// The body of an APC G answer (what stands between "ESC _ G" and ST) to our query: whether it says OK
// for the image id asked; nullopt when it is no answer to that query.
std::optional<bool> kitty_query_answer(std::string_view body, int image_id);

// Whether the parameters of DA1 (CSI ? p ; ... c, between "?" and "c") name sixel graphics (4).
bool attributes_name_sixel(std::string_view parameters);

// The pixel sizes of xterm's window reports CSI 6 ; height ; width t (the cell) and
// CSI 4 ; height ; width t (the text area), given the parameters between CSI and "t"; both 0 where the
// report is not one of these or holds no sane size.
struct PixelReport {
  int kind = 0;  // 4 or 6
  int height_px = 0;
  int width_px = 0;
};
std::optional<PixelReport> pixel_report(std::string_view parameters);

// The width and height of an XTSMGRAPHICS answer on the sixel geometry, CSI ? 2 ; 0 ; width ; height S,
// given the parameters between "?" and "S"; nullopt for an error status, another item or no sane size.
struct SixelGeometry {
  int width_px = 0;
  int height_px = 0;
  friend bool operator==(const SixelGeometry&, const SixelGeometry&) = default;
};
std::optional<SixelGeometry> sixel_geometry(std::string_view parameters);

// The cell's size in pixels: the reported one, else the text area's divided by the cells, else nullopt.
struct CellSize {
  int width_px = 0;
  int height_px = 0;
  friend bool operator==(const CellSize&, const CellSize&) = default;
};
std::optional<CellSize> cell_size(const GraphicsAnswers& answers, int columns, int rows);

// The most pixels an image may have, in each direction; 0 where there is no limit.
struct PixelLimit {
  int width_px = 0;
  int height_px = 0;
  friend bool operator==(const PixelLimit&, const PixelLimit&) = default;
};

// The graphics questions of the start-up round trip, to go before DA1: kitty's query where the setting
// asks and a string may go out (TerminalCapabilities::parses_strings: never inside tmux or screen), the
// pixel sizes wherever pictures may be drawn, the largest sixel image wherever sixel may be used.
std::string graphics_questions(GraphicsSetting setting, bool parses_strings);

// What an answer of the round trip tells of pixels goes into `answers`; other answers leave them.
void note_graphics_answer(const TerminalAnswer& answer, GraphicsAnswers& answers);

// The setting wins (symbols draws font cells as symbols too; stand-ins keeps symbols for pictures
// alone); else kitty where its query came back OK, sixel where DA1 names it, symbols
// otherwise. iTerm's inline images only by the setting: iTerm2 answers DA1 with sixel. Inside tmux
// only sixel passes (tmux answers for itself, and only with what it can pass on); kitty's query is
// not asked there (tmux would take it for the pane's title), and iTerm's sequences would not reach the
// outer terminal.
GraphicsChoice choose_graphics(GraphicsSetting setting, const GraphicsAnswers& answers, bool in_tmux);

// The most pixels a picture may have in the protocol: for sixel the largest image that the terminal
// told, else xterm's default limit of 1000 x 1000 (a larger image xterm does not show at all); kitty
// and iTerm scale an image to the cells they are told, and keep no limit of ours.
PixelLimit picture_limit(GraphicsProtocol protocol, const GraphicsAnswers& answers);

}  // namespace host
