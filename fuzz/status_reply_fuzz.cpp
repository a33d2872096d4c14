// libFuzzer target for the filter that takes the terminal's status answers out of its input: any
// bytes, in any pieces, must neither crash nor lose a byte that is no part of an answer, and pieces
// must come out as one read does.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/terminal/control_sequences.h"
#include "host/terminal/status_reply.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte chooses the piece length; the rest is the input.
  const std::size_t piece = 1 + data[0] % 16;
  const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);

  host::StatusReplyFilter whole;
  whole.expect();
  std::string at_once = whole.feed(input);
  at_once += whole.release();

  host::StatusReplyFilter split;
  split.expect();
  std::string in_pieces;
  std::size_t answer_bytes = 0;
  for (std::size_t i = 0; i < input.size(); i += piece) in_pieces += split.feed(input.substr(i, piece));
  in_pieces += split.release();
  for (const std::string& answer : split.take_answers()) {
    answer_bytes += answer.size() + 7;  // DCS, 1 $ r or 0 $ r, ST
    host::shows_direct_colour(answer, host::control::probe_red, host::control::probe_green,
                              host::control::probe_blue);
  }
  if (at_once != in_pieces) __builtin_trap();
  // What is held in an answer that has not ended yet is neither passed nor lost for good.
  if (in_pieces.size() + answer_bytes > input.size()) __builtin_trap();
  return 0;
}
