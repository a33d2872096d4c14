// The terminal's answers to the start-up questions that the key decoder must not see, taken out of its
// input: DECRQSS (DCS 1 $ r ... ST, or DCS 0 $ r ST for a request it refuses), kitty's graphics answer
// (APC G ... ST) and xterm's pixel sizes (CSI 4 ; h ; w t, CSI 6 ; h ; w t); DA1's attributes
// (CSI ? ... c) are read on the way, and DA1 goes on. To the decoder, Esc P would be Alt with P and the
// rest typed text. Only while a question is out, so that keys never wait here; every other control
// sequence passes as it came.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace host {

struct TerminalAnswer {
  enum class Kind {
    status_string,      // DECRQSS: the body between "$r" and ST
    kitty_graphics,     // the body between "ESC _ G" and ST
    device_attributes,  // the parameters between "CSI ?" and "c"
    window_report,      // the parameters between CSI and "t" of a pixel size report
  };
  Kind kind = Kind::status_string;
  std::string body;
  friend bool operator==(const TerminalAnswer&, const TerminalAnswer&) = default;
};

class StatusReplyFilter {
 public:
  // The answers are looked for from now on (the question has gone out).
  void expect() { expecting_ = true; }
  // No more answers come (the device attributes, asked last, have come): an answer under way ends
  // as it came, then everything passes.
  void stop_expecting() { expecting_ = false; }

  // The bytes that are no part of an answer, in order. Bytes that may begin one are held.
  std::string feed(std::string_view bytes);
  // Whether bytes are held that may begin an answer.
  bool holding() const { return !held_.empty(); }
  // Hands the held bytes on as they stand (the Esc timeout ran out: they were a key).
  std::string release();
  // The bodies of the DECRQSS answers that came since the last call: what stands between "$r" and ST.
  std::vector<std::string> take_answers();
  // The other answers that came since the last call, in order.
  std::vector<TerminalAnswer> take_other_answers();

 private:
  void end_control_sequence(std::string& out);

  bool expecting_ = false;
  std::string held_;     // a beginning of an answer's introducer
  int introducer_ = -1;  // the row of the introducer table of the answer under way, -1 when none
  std::string body_;     // the answer so far, from its introducer on
  std::vector<std::string> answers_;
  std::vector<TerminalAnswer> other_answers_;
};

// Whether the body of a DECRQSS answer for SGR holds the background colour 48;2 with the probe's RGB
// (48:2::r:g:b, 48:2:r:g:b or 48;2;r;g;b).
bool shows_direct_colour(std::string_view body, int red, int green, int blue);

}  // namespace host
