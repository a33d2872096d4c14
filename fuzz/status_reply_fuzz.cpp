// libFuzzer target for the filter that takes the terminal's answers out of its input: any bytes, in any
// pieces, while the questions are out or for the whole run, with the timeout running out anywhere, must
// neither crash nor lose a byte that is no part of an answer; pieces must come out as one read does;
// input without an Esc passes unchanged; and after the timeout nothing waits.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/tty/control_sequences.h"
#include "host/tty/status_reply.h"

namespace {

host::StatusReplyFilter started(bool always) {
  host::StatusReplyFilter filter;
  if (always)
    filter.filter_always();
  else
    filter.expect();
  return filter;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte chooses the piece length and whether the filter stays on; the rest is the input.
  const std::size_t piece = 1 + data[0] % 16;
  const bool always = (data[0] & 0x80) != 0;
  const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);

  host::StatusReplyFilter whole = started(always);
  std::string at_once = whole.feed(input);
  at_once += whole.release();
  if (whole.timeout()) __builtin_trap();

  host::StatusReplyFilter split = started(always);
  std::string in_pieces;
  for (std::size_t i = 0; i < input.size(); i += piece) in_pieces += split.feed(input.substr(i, piece));
  in_pieces += split.release();
  std::size_t answer_bytes = 0;
  for (const std::string& answer : split.take_answers()) {
    answer_bytes += answer.size() + 7;  // DCS, 1 $ r or 0 $ r, ST
    host::shows_direct_colour(answer, host::control::probe_red, host::control::probe_green,
                              host::control::probe_blue);
  }
  for (const host::TerminalAnswer& answer : split.take_other_answers()) {
    // At least CSI and the final byte, or ESC _ G and ST; DA1 also goes on while the questions are out.
    if (always || answer.kind != host::TerminalAnswer::Kind::device_attributes)
      answer_bytes += answer.body.size() + 3;
    host::keyboard_flags(answer);
    host::text_area_size(answer);
  }
  if (at_once != in_pieces) __builtin_trap();
  // What is held in an answer that has not ended yet is neither passed nor lost for good.
  if (in_pieces.size() + answer_bytes > input.size()) __builtin_trap();
  if (input.find('\x1b') == std::string_view::npos && in_pieces != input) __builtin_trap();

  // With the timeout between every piece: anything goes, but nothing may be left waiting.
  host::StatusReplyFilter hurried = started(always);
  for (std::size_t i = 0; i < input.size(); i += piece) {
    hurried.feed(input.substr(i, piece));
    hurried.release();
    if (hurried.timeout() || hurried.holding()) __builtin_trap();
  }
  return 0;
}
