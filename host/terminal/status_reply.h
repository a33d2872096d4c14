// The terminal's answers to DECRQSS (DCS 1 $ r ... ST, or DCS 0 $ r ST for a request it refuses), taken
// out of its input before the key decoder sees it: to the decoder, Esc P would be Alt with P and the
// rest typed text. Only while a question is out, so that keys never wait here.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace host {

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
  // The bodies of the answers that came since the last call: what stands between "$r" and ST.
  std::vector<std::string> take_answers();

 private:
  bool expecting_ = false;
  std::string held_;  // a beginning of the answer's introducer
  bool in_answer_ = false;
  std::string body_;  // the answer so far, from its introducer on
  std::vector<std::string> answers_;
};

// Whether the body of a DECRQSS answer for SGR holds the background colour 48;2 with the probe's RGB
// (48:2::r:g:b, 48:2:r:g:b or 48;2;r;g;b).
bool shows_direct_colour(std::string_view body, int red, int green, int blue);

}  // namespace host
