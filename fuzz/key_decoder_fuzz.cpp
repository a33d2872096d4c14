// libFuzzer target for the key decoder: any bytes, in any pieces, with the timeout running out anywhere
// (the Esc timeout or a paste's), must neither crash nor hang, and pieces without a timeout must decode
// as one read does; so too behind the answer filter that stays on for the whole run, as a session
// reads its terminal.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "host/terminal/key_decoder.h"
#include "host/tty/status_reply.h"

namespace {

std::vector<host::TerminfoKey> sample_terminfo() {
  return {{"\x1b[11~", host::Special::f1, host::Modifier::none},
          {"\x1b!a", host::Special::f2, host::Modifier::none},
          {"\x1bOP", host::Special::f1, host::Modifier::none}};
}

void append(std::vector<host::InputEvent>& to, const std::vector<host::InputEvent>& events) {
  to.insert(to.end(), events.begin(), events.end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte chooses the piece length; the rest is the input.
  const std::size_t piece = 1 + data[0] % 16;
  const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);

  host::KeyDecoder whole(sample_terminfo());
  std::vector<host::InputEvent> at_once = whole.feed(input);
  append(at_once, whole.expire());
  if (whole.timeout()) __builtin_trap();  // the timeout leaves nothing waiting, not even a paste

  host::KeyDecoder split(sample_terminfo());
  std::vector<host::InputEvent> in_pieces;
  for (std::size_t i = 0; i < input.size(); i += piece) append(in_pieces, split.feed(input.substr(i, piece)));
  append(in_pieces, split.expire());
  if (at_once != in_pieces) __builtin_trap();

  // With the timeout between every piece: anything goes, but nothing may be left waiting at the end.
  host::KeyDecoder hurried(sample_terminfo());
  for (std::size_t i = 0; i < input.size(); i += piece) {
    hurried.feed(input.substr(i, piece));
    hurried.expire();
  }
  if (hurried.timeout()) __builtin_trap();

  host::StatusReplyFilter whole_filter;
  whole_filter.filter_always();
  host::KeyDecoder behind_whole(sample_terminfo());
  std::vector<host::InputEvent> filtered_at_once = behind_whole.feed(whole_filter.feed(input));
  append(filtered_at_once, behind_whole.feed(whole_filter.release()));
  append(filtered_at_once, behind_whole.expire());

  host::StatusReplyFilter split_filter;
  split_filter.filter_always();
  host::KeyDecoder behind_split(sample_terminfo());
  std::vector<host::InputEvent> filtered_in_pieces;
  for (std::size_t i = 0; i < input.size(); i += piece)
    append(filtered_in_pieces, behind_split.feed(split_filter.feed(input.substr(i, piece))));
  append(filtered_in_pieces, behind_split.feed(split_filter.release()));
  append(filtered_in_pieces, behind_split.expire());
  if (filtered_at_once != filtered_in_pieces) __builtin_trap();
  if (split_filter.timeout() || behind_split.timeout()) __builtin_trap();
  return 0;
}
