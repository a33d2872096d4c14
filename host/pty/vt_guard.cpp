#include "host/pty/vt_guard.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace host {

namespace {

constexpr unsigned char nul = 0x00;
constexpr unsigned char bel = 0x07;
constexpr unsigned char can = 0x18;
constexpr unsigned char sub = 0x1a;
constexpr unsigned char esc = 0x1b;
constexpr unsigned char del = 0x7f;
constexpr std::string_view replacement_character = "\xEF\xBF\xBD";
constexpr std::string_view string_terminator = "\x1b\\";
// DSR 0 ("ready") is a report, which libvterm ignores before it clamps its cursor as after every CSI.
constexpr std::string_view cursor_clamp = "\x1b[0n";
// A sequence longer than this that a feed cuts is rebuilt from what was read of it, not kept whole.
constexpr std::size_t max_held = 256;

// libvterm drops NUL and DEL wherever they come, and CAN and SUB end any sequence.
bool is_ignored(unsigned char byte) {
  return byte == nul || byte == del;
}
bool is_cancel(unsigned char byte) {
  return byte == can || byte == sub;
}
bool is_intermediate(unsigned char byte) {
  return byte >= 0x20 && byte <= 0x2f;
}

void append_utf8(std::string& out, std::uint32_t code_point) {
  if (code_point < 0x80) {
    out += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    out += static_cast<char>(0xc0 | code_point >> 6);
    out += static_cast<char>(0x80 | (code_point & 0x3f));
  } else if (code_point < 0x10000) {
    out += static_cast<char>(0xe0 | code_point >> 12);
    out += static_cast<char>(0x80 | (code_point >> 6 & 0x3f));
    out += static_cast<char>(0x80 | (code_point & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | code_point >> 18);
    out += static_cast<char>(0x80 | (code_point >> 12 & 0x3f));
    out += static_cast<char>(0x80 | (code_point >> 6 & 0x3f));
    out += static_cast<char>(0x80 | (code_point & 0x3f));
  }
}

}  // namespace

VtGuard::VtGuard(int columns, int rows) : columns_(std::max(columns, 1)), rows_(std::max(rows, 1)) {}

void VtGuard::set_size(int columns, int rows) {
  columns = std::max(columns, 1);
  rows = std::max(rows, 1);
  if (columns < columns_ || rows < rows_) restored_cursor_unchecked_ = true;
  columns_ = columns;
  rows_ = rows;
}

void VtGuard::feed(std::string_view bytes, Sink emit) {
  input_ = bytes;
  emit_ = emit;
  span_begin_ = 0;
  token_start_ = 0;
  const std::size_t size = bytes.size();
  std::size_t at = 0;
  while (at < size) {
    if (state_ == State::ground) {
      // Printable ASCII and the ends of lines, nearly all of a flood, need no look.
      const std::size_t run_start = at;
      std::size_t line_feeds = 0;
      for (; at < size; ++at) {
        const auto byte = static_cast<unsigned char>(bytes[at]);
        if (byte >= 0x20 && byte < del) continue;
        if (byte == '\n') {
          ++line_feeds;
        } else if (byte != '\r') {
          break;
        }
      }
      if (at > run_start) {
        const auto last = static_cast<unsigned char>(bytes[at - 1]);
        last_graphic_ = last >= 0x20 ? last : 0;
      }
      if (line_feeds > 2 * static_cast<std::size_t>(rows_)) {
        flush(run_start);
        emit_(bytes.substr(run_start, at - run_start), Piece::plain_lines);
        span_begin_ = at;
      }
      if (at == size) break;
    }
    step(static_cast<unsigned char>(bytes[at]), at);
    ++at;
  }
  if (in_token_ && token_raw_) {
    if (!token_held_) {
      flush(token_start_);
      held_.clear();
      token_held_ = true;
    }
    held_.append(bytes.substr(token_start_));
    if (held_.size() > max_held) {
      held_.clear();
      token_raw_ = false;
      token_held_ = false;
    }
  } else if (!in_token_ && state_ != State::ignored && state_ != State::dcs && state_ != State::dcs_escape) {
    flush(size);
  }
  input_ = {};
}

void VtGuard::step(unsigned char byte, std::size_t at) {
  switch (state_) {
    case State::ground:
      on_ground(byte, at);
      break;
    case State::utf8:
      on_utf8(byte, at);
      break;
    case State::escape:
      on_escape(byte, at);
      break;
    case State::csi:
      on_csi(byte, at);
      break;
    case State::dcs:
    case State::dcs_escape:
      on_dcs(byte, at);
      break;
    case State::string:
    case State::string_escape:
      on_string(byte, at);
      break;
    case State::ignored:
    case State::ignored_escape:
      on_ignored(byte, at);
      break;
  }
}

void VtGuard::on_ground(unsigned char byte, std::size_t at) {
  if (byte >= 0x20 && byte < del) {
    last_graphic_ = byte;
    return;
  }
  const std::uint32_t graphic_before = last_graphic_;
  last_graphic_ = 0;
  if (byte == esc) {
    start_escape(at, graphic_before);
    return;
  }
  // A stray continuation byte, 0xFE or 0xFF: libvterm shows U+FFFD.
  if (byte < 0xc0 || byte >= 0xfe) return;
  // libvterm's decoder reads the forms of up to 6 bytes that UTF-8 once had.
  utf8_length_ = byte < 0xe0 ? 2 : byte < 0xf0 ? 3 : byte < 0xf8 ? 4 : byte < 0xfc ? 5 : 6;
  utf8_remaining_ = utf8_length_ - 1;
  utf8_code_point_ = byte & (0x7fu >> utf8_length_);
  graphic_before_escape_ = graphic_before;
  begin_token(at);
  state_ = State::utf8;
}

void VtGuard::on_utf8(unsigned char byte, std::size_t at) {
  if (byte >= 0x80 && byte < 0xc0) {
    utf8_code_point_ = utf8_code_point_ << 6 | (byte & 0x3f);
    if (--utf8_remaining_ > 0) return;
    state_ = State::ground;
    on_character(at);
    return;
  }
  // libvterm would finish the cut character after a control, even after a whole escape sequence; and
  // for a byte that cuts it, it writes U+FFFD and that byte's character, one more than it has room for.
  state_ = State::ground;
  end_token(at, replacement_character);
  step(byte, at);
}

void VtGuard::on_character(std::size_t at) {
  const std::uint32_t code_point = utf8_code_point_;
  constexpr std::uint32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000, 0x200000, 0x4000000};
  const bool invalid = code_point < shortest[utf8_length_] ||
                       (code_point >= 0xd800 && code_point <= 0xdfff) || code_point == 0xfffe ||
                       code_point == 0xffff;
  if (invalid) {
    keep_token();  // libvterm shows U+FFFD
    return;
  }
  if (code_point >= 0x80 && code_point < 0xa0) {
    on_c1(static_cast<unsigned char>(code_point - 0x40), at);
    return;
  }
  if (code_point > 0x10ffff) {
    end_token(at + 1, replacement_character);
    return;
  }
  keep_token();
  last_graphic_ = code_point;
}

void VtGuard::on_c1(unsigned char final_byte, std::size_t at) {
  rewrite_token();
  switch (final_byte) {
    case '[':  // CSI
      csi_ = {};
      state_ = State::csi;
      return;
    case 'P':  // DCS
      start_dcs(at);
      return;
    case ']':  // OSC
      end_token(at + 1, "\x1b]");
      state_ = State::string;
      string_after_c2_ = false;
      return;
    case 'X':  // SOS
    case '^':  // PM
    case '_':  // APC
      end_token(at + 1, {});
      state_ = State::ignored;
      ignored_ends_at_bel_ = false;
      string_after_c2_ = false;
      return;
    default: {
      const char seven_bit[] = {static_cast<char>(esc), static_cast<char>(final_byte)};
      end_token(at + 1, {seven_bit, 2});
      return;
    }
  }
}

void VtGuard::start_escape(std::size_t at, std::uint32_t graphic_before) {
  begin_token(at);
  state_ = State::escape;
  escape_intermediates_ = 0;
  escape_intermediate_ = 0;
  graphic_before_escape_ = graphic_before;
}

void VtGuard::embedded_control(std::size_t at) {
  // libvterm runs a C0 control inside a sequence at once: it goes before the sequence, which is rebuilt.
  rewrite_token();
  emit_(input_.substr(at, 1));
}

bool VtGuard::took_control(unsigned char byte, std::size_t at) {
  // Inside an escape or control sequence, as libvterm's parser has it: NUL and DEL are ignored, ESC
  // begins a new sequence, CAN and SUB cancel this one, and any other C0 control runs at once.
  if (is_ignored(byte)) return true;
  if (byte == esc) {
    end_token(at, {});
    start_escape(at, 0);
    return true;
  }
  if (is_cancel(byte)) {
    end_token(at, {});
    state_ = State::ground;
    return true;
  }
  if (byte < 0x20) {
    embedded_control(at);
    return true;
  }
  return false;
}

void VtGuard::continue_as_escape(unsigned char byte, std::size_t at) {
  state_ = State::escape;
  escape_intermediates_ = 0;
  graphic_before_escape_ = 0;
  on_escape(byte, at);
}

void VtGuard::on_escape(unsigned char byte, std::size_t at) {
  if (took_control(byte, at)) return;
  if (byte >= 0x80) {
    rewrite_token();  // libvterm skips it and stays in the escape sequence
    return;
  }
  if (is_intermediate(byte)) {
    if (escape_intermediates_++ == 0) escape_intermediate_ = static_cast<char>(byte);
    return;
  }
  on_escape_final(byte, at);
}

void VtGuard::on_escape_final(unsigned char byte, std::size_t at) {
  state_ = State::ground;
  // libvterm's parser takes these three whatever the intermediates.
  if (byte == '[') {
    csi_ = {};
    state_ = State::csi;
    return;
  }
  if (byte == 'P') {
    start_dcs(at);
    return;
  }
  if (byte == ']') {
    if (token_raw_)
      keep_token();
    else
      end_token(at + 1, "\x1b]");
    state_ = State::string;
    string_after_c2_ = false;
    return;
  }
  std::string_view after;
  if (escape_intermediates_ == 0) {
    switch (byte) {
      case 'X':  // SOS
      case '^':  // PM
      case '_':  // APC
        end_token(at + 1, {});
        state_ = State::ignored;
        ignored_ends_at_bel_ = false;
        string_after_c2_ = false;
        return;
      case '7':  // DECSC
        restored_cursor_unchecked_ = false;
        break;
      case '8':  // DECRC
        if (restored_cursor_unchecked_) after = cursor_clamp;
        break;
      default:
        break;
    }
  }
  if (token_raw_) {
    keep_token();
    flush(at + 1);
    emit_(after);
    return;
  }
  // libvterm acts on no escape sequence with more than one intermediate.
  std::string rebuilt;
  if (escape_intermediates_ <= 1) {
    rebuilt += static_cast<char>(esc);
    if (escape_intermediates_ == 1) rebuilt += escape_intermediate_;
    rebuilt += static_cast<char>(byte);
    rebuilt += after;
  }
  end_token(at + 1, rebuilt);
}

void VtGuard::on_csi(unsigned char byte, std::size_t at) {
  if (took_control(byte, at)) return;
  // The states of libvterm's parser: CSI_LEADER, CSI_ARGS, CSI_INTERMED.
  Csi& csi = csi_;
  if (csi.in_leader) {
    if (byte >= 0x3c && byte <= 0x3f) {
      if (csi.leader_length++ == 0) csi.leader = static_cast<char>(byte);
      return;
    }
    csi.in_leader = false;
  }
  if (!csi.in_intermediates) {
    const int index = csi.arguments - 1;
    if (byte >= '0' && byte <= '9') {
      if (index < max_arguments) {
        int& value = csi.values[index];
        value = std::min(value * 10 + (byte - '0'), max_parameter + 1);
        csi.present[index] = true;
        if (value > max_parameter) csi.clamped = true;
      }
      return;
    }
    if (byte == ':' || byte == ';') {
      if (index < max_arguments) csi.sub_parameter[index] = byte == ':';
      // Counting stops past the limit: whether there were more is all that matters.
      csi.arguments = std::min(csi.arguments + 1, max_arguments + 1);
      return;
    }
    csi.in_intermediates = true;
  }
  if (is_intermediate(byte)) {
    if (csi.intermediate_length++ == 0) csi.intermediate = static_cast<char>(byte);
    csi.intermediate_length = std::min(csi.intermediate_length, 2);
    return;
  }
  if (byte >= 0x40 && byte <= 0x7e) {
    on_csi_final(byte, at);
    return;
  }
  // Not a CSI after all: libvterm drops it with this byte.
  end_token(at + 1, {});
  state_ = State::ground;
}

void VtGuard::on_csi_final(unsigned char byte, std::size_t at) {
  state_ = State::ground;
  const Csi& csi = csi_;
  const bool plain = csi.leader_length == 0 && csi.intermediate_length == 0;
  if (plain && byte == 'b') {
    on_rep(at);
    return;
  }
  if (plain && byte == 'm' && csi.arguments > max_arguments && cut_splits_colour()) {
    end_token(at + 1, {});
    return;
  }
  std::string_view after;
  const bool private_mode = csi.leader_length == 1 && csi.leader == '?' && csi.intermediate_length == 0;
  if (private_mode && (byte == 'h' || byte == 'l') && csi.present[0] &&
      (csi.values[0] == 1048 || csi.values[0] == 1049)) {
    if (byte == 'h')
      restored_cursor_unchecked_ = false;  // DECSC
    else if (restored_cursor_unchecked_)
      after = cursor_clamp;  // DECRC
  }
  if (token_raw_ && !csi.clamped && csi.arguments <= max_arguments) {
    keep_token();
    flush(at + 1);
    emit_(after);
    return;
  }
  // libvterm acts on one leader byte and one intermediate at most.
  if (csi.leader_length > 1 || csi.intermediate_length > 1) {
    end_token(at + 1, {});
    return;
  }
  end_token(at + 1, rebuilt_csi(byte, std::min(csi.arguments, max_arguments)) + std::string(after));
}

void VtGuard::on_rep(std::size_t at) {
  const Csi& csi = csi_;
  const int count = csi.present[0] && csi.values[0] > 0 ? std::min(csi.values[0], max_parameter) : 1;
  const std::uint32_t graphic = graphic_before_escape_;
  if (graphic >= 0x20 && graphic < del) {
    const int screen = columns_ * rows_;
    if (token_raw_ && !csi.clamped && csi.arguments <= max_arguments && count <= screen) {
      keep_token();
      return;
    }
    end_token(at + 1, "\x1b[" + std::to_string(std::min(count, screen)) + "b");
    return;
  }
  // libvterm's REP would repeat its own idea of the glyph, whose width may be 0: the character goes
  // instead, no more often than REP could fill a row.
  std::string repeated;
  if (graphic != 0) {
    std::string one;
    append_utf8(one, graphic);
    for (int n = std::min(count, columns_); n > 0; --n) repeated += one;
  }
  end_token(at + 1, repeated);
}

bool VtGuard::cut_splits_colour() const {
  // SGR reads 38, 48 and 58 (colours) with the parameters after them: 5;n or 2;r;g;b, or one ':' group.
  const Csi& csi = csi_;
  int index = 0;
  while (index < max_arguments) {
    int last = index;
    while (last < max_arguments && csi.sub_parameter[last]) ++last;
    const int value = csi.values[index];
    if (last == index && csi.present[index] && (value == 38 || value == 48 || value == 58) &&
        index + 1 < csi.arguments) {
      if (index + 1 >= max_arguments) return true;
      const int selector = csi.values[index + 1];
      last = index + 1 + (selector == 5 ? 1 : selector == 2 ? 3 : 0);
    }
    if (last >= max_arguments) return true;
    index = last + 1;
  }
  return false;
}

std::string VtGuard::rebuilt_csi(unsigned char final_byte, int arguments) const {
  const Csi& csi = csi_;
  std::string out = "\x1b[";
  if (csi.leader_length == 1) out += csi.leader;
  for (int index = 0; index < arguments; ++index) {
    if (csi.present[index]) out += std::to_string(std::min(csi.values[index], max_parameter));
    if (index + 1 < arguments) out += csi.sub_parameter[index] ? ':' : ';';
  }
  if (csi.intermediate_length == 1) out += csi.intermediate;
  out += static_cast<char>(final_byte);
  return out;
}

void VtGuard::on_string(unsigned char byte, std::size_t at) {
  if (state_ == State::string_escape) {
    if (is_ignored(byte)) return;
    if (byte == '\\') {
      state_ = State::ground;
      if (token_raw_)
        keep_token();
      else
        end_token(at + 1, string_terminator);
      return;
    }
    if (byte < 0x20 && byte != esc && !is_cancel(byte)) {
      embedded_control(at);
      return;
    }
    // libvterm leaves the string and reads the escape sequence that the ESC began.
    continue_as_escape(byte, at);
    return;
  }
  if (string_after_c2_) {
    string_after_c2_ = false;
    if (byte == 0x9c) {  // U+009C in UTF-8: ST
      end_token(at + 1, string_terminator);
      state_ = State::ground;
      return;
    }
    keep_token();
  }
  if (byte == bel || is_cancel(byte)) {
    state_ = State::ground;
  } else if (byte == esc) {
    begin_token(at);
    state_ = State::string_escape;
  } else if (byte == 0xc2) {
    begin_token(at);
    string_after_c2_ = true;
  }
}

void VtGuard::on_ignored(unsigned char byte, std::size_t at) {
  if (state_ == State::ignored_escape) {
    if (is_ignored(byte)) return;
    if (byte == '\\') {
      end_token(at + 1, {});
      state_ = State::ground;
      return;
    }
    if (byte < 0x20 && byte != esc && !is_cancel(byte)) return;  // part of the dropped string
    // ECMA-48 allows no other escape sequence inside: this one ends the string, as in libvterm's.
    continue_as_escape(byte, at);
    return;
  }
  const bool after_c2 = std::exchange(string_after_c2_, false);
  if ((after_c2 && byte == 0x9c) || (byte == bel && ignored_ends_at_bel_)) {
    span_begin_ = at + 1;
    state_ = State::ground;
  } else if (byte == esc) {
    span_begin_ = at;
    begin_token(at);
    state_ = State::ignored_escape;
  } else if (is_cancel(byte)) {
    span_begin_ = at;
    state_ = State::ground;
  } else {
    string_after_c2_ = byte == 0xc2;
  }
}

void VtGuard::start_dcs(std::size_t at) {
  end_token(at + 1, {});  // said again when the DCS passes
  state_ = State::dcs;
  dcs_start_.clear();
  dcs_request_ = true;
  string_after_c2_ = false;
}

void VtGuard::on_dcs(unsigned char byte, std::size_t at) {
  if (is_ignored(byte)) return;
  if (state_ == State::dcs_escape) {
    if (byte == '\\') {
      finish_dcs(at);
      return;
    }
    if (byte < 0x20 && byte != esc && !is_cancel(byte)) {
      emit_(input_.substr(at, 1));  // libvterm runs it inside the string
      return;
    }
    // The DCS ends unanswered and the ESC begins an escape sequence, as in libvterm's parser.
    held_.assign(1, static_cast<char>(esc));
    in_token_ = true;
    token_raw_ = true;
    token_held_ = true;
    token_start_ = at;
    span_begin_ = at;
    continue_as_escape(byte, at);
    return;
  }
  if (std::exchange(string_after_c2_, false)) {
    if (byte == 0x9c) {
      finish_dcs(at);
      return;
    }
    dcs_start_ += '\xC2';
  }
  if (byte == bel) {
    finish_dcs(at);
    return;
  }
  if (is_cancel(byte)) {
    span_begin_ = at;
    state_ = State::ground;
    return;
  }
  if (byte == esc) {
    state_ = State::dcs_escape;
    return;
  }
  if (byte < 0x20) {
    emit_(input_.substr(at, 1));
    return;
  }
  if (byte == 0xc2) {
    string_after_c2_ = true;
    return;
  }
  if (!dcs_request_) return;
  dcs_start_ += static_cast<char>(byte);
  if (std::string_view("$q").starts_with(dcs_start_.substr(0, 2)) && dcs_start_.size() <= 4) return;
  if (dcs_start_.starts_with("$q")) {
    state_ = State::ignored;  // a request longer than any libvterm answers
    ignored_ends_at_bel_ = true;
    return;
  }
  // libvterm acts on no other DCS: its text goes nowhere, and the controls in it run as they come.
  dcs_request_ = false;
}

void VtGuard::finish_dcs(std::size_t at) {
  constexpr std::string_view answered[] = {"$qm", "$qr", "$qs", "$q q", "$q\"q"};
  if (dcs_request_ && std::find(std::begin(answered), std::end(answered), dcs_start_) != std::end(answered)) {
    // In one piece: libvterm keeps of a string only what its last write brought.
    std::string request("\x1bP");
    request += dcs_start_;
    request += string_terminator;
    emit_(request);
  }
  span_begin_ = at + 1;
  state_ = State::ground;
}

void VtGuard::begin_token(std::size_t at) {
  in_token_ = true;
  token_raw_ = true;
  token_held_ = false;
  token_start_ = at;
}

void VtGuard::rewrite_token() {
  if (!token_raw_) return;
  if (token_held_)
    held_.clear();
  else
    flush(token_start_);
  token_raw_ = false;
  token_held_ = false;
}

void VtGuard::keep_token() {
  if (token_held_) emit_(held_);
  held_.clear();
  in_token_ = false;
  token_held_ = false;
  token_raw_ = true;
}

void VtGuard::end_token(std::size_t end, std::string_view replacement) {
  rewrite_token();
  emit_(replacement);
  span_begin_ = end;
  in_token_ = false;
  token_raw_ = true;
}

void VtGuard::flush(std::size_t end) {
  if (end > span_begin_) emit_(input_.substr(span_begin_, end - span_begin_));
  span_begin_ = std::max(span_begin_, end);
}

}  // namespace host
