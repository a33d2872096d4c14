// The terminal's answers to our questions, taken out of its input before the key decoder or the shell
// sees them: DECRQSS (DCS 1 $ r ... ST, or DCS 0 $ r ST for a request it refuses), XTGETTCAP (DCS 1 + r
// ... ST), kitty's graphics answer (APC G ... ST), DA2 (CSI > ... c), XTSMGRAPHICS (CSI ? ... S) and
// xterm's window reports (CSI 4 ; h ; w t, CSI 6 ; h ; w t). To the decoder, Esc P would be Alt with P
// and the rest typed text. While the start-up questions are out, DA1 (CSI ? ... c) is read on the way
// and goes on, as do the answers that the decoder reads itself; a filter that stays on for the whole run
// takes every answer out, so that one that comes late is never typed. Keys pass as they came: only the
// bytes that may begin an answer wait, and no longer than a key's own Esc timeout.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

struct TerminalAnswer {
  enum class Kind : std::uint8_t {
    status_string,          // DECRQSS: the body between "$r" and ST
    kitty_graphics,         // the body between "ESC _ G" and ST
    device_attributes,      // DA1: the parameters between "CSI ?" and "c"
    secondary_attributes,   // DA2: the parameters between "CSI >" and "c"
    window_report,          // the parameters between CSI and "t" of a size report (4, 6, 8)
    graphics_attributes,    // XTSMGRAPHICS: the parameters between "CSI ?" and "S"
    keyboard_flags,         // kitty's keyboard flags: the parameters between "CSI ?" and "u"
    terminal_capabilities,  // XTGETTCAP: the body between "+r" and ST
  };
  Kind kind = Kind::status_string;
  std::string body;
  friend bool operator==(const TerminalAnswer&, const TerminalAnswer&) = default;
};

class StatusReplyFilter {
 public:
  // How long a lone Esc, or a control sequence without a private marker, waits for the rest before it
  // goes on: the key decoder's own Esc timeout, so that a key waits no longer for the filter.
  static constexpr std::chrono::milliseconds escape_timeout{25};
  // How long an answer under way (a string after its introducer, CSI ? or CSI >, which no key sends)
  // waits for its end: pieces of one answer may come apart on a slow link.
  static constexpr std::chrono::milliseconds answer_timeout{500};

  // The answers are looked for from now on (the questions have gone out).
  void expect();
  // No more answers come (DA1, asked last, has come): an answer under way ends as it came, then
  // everything passes. Has no effect once filter_always() was called.
  void stop_expecting();
  // Every answer is taken out from now on for the whole run, DA1 and the keyboard flags and the text
  // area size (CSI 8 ; rows ; columns t) too: they come from take_other_answers(), never as input.
  void filter_always();

  // The bytes that are no part of an answer, in order. Bytes that may begin one are held.
  std::string feed(std::string_view bytes);
  // How long after the last input release() is due: the Esc timeout while bytes wait that may be a
  // key, the answer timeout while an answer is under way, none while nothing waits.
  std::optional<std::chrono::milliseconds> timeout() const;
  // Whether bytes wait that may be a key (due for release() after the Esc timeout).
  bool holding() const;
  // The timeout ran out: bytes that may be a key go on as they stand, and an answer cut short is dropped.
  std::string release();
  // The bodies of the DECRQSS answers that came since the last call: what stands between "$r" and ST.
  std::vector<std::string> take_answers();
  // The other answers that came since the last call, in order.
  std::vector<TerminalAnswer> take_other_answers();

 private:
  enum class Mode : std::uint8_t { off, questions, always };

  void take(char byte, std::string& out);
  void end_string();
  void end_control_sequence(std::string& out);
  bool answer_under_way() const;

  Mode mode_ = Mode::off;
  std::string held_;     // a beginning of an answer's introducer
  int introducer_ = -1;  // the row of the introducer table of the answer under way, -1 when none
  std::string body_;     // the answer so far, from its introducer on
  std::vector<std::string> answers_;
  std::vector<TerminalAnswer> other_answers_;
};

// Whether the body of a DECRQSS answer for SGR holds the background colour 48;2 with the probe's RGB
// (48:2::r:g:b, 48:2:r:g:b or 48;2;r;g;b).
bool shows_direct_colour(std::string_view body, int red, int green, int blue);

// The flags of a keyboard flags answer (CSI ? flags u); nullopt for any other answer.
std::optional<int> keyboard_flags(const TerminalAnswer& answer);

// The text area in characters of a window report CSI 8 ; rows ; columns t; nullopt for any other.
struct TextAreaSize {
  int rows = 0;
  int columns = 0;
  friend bool operator==(const TextAreaSize&, const TextAreaSize&) = default;
};
std::optional<TextAreaSize> text_area_size(const TerminalAnswer& answer);

}  // namespace host
