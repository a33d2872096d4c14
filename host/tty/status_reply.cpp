#include "host/tty/status_reply.h"

#include <array>
#include <cstddef>
#include <optional>
#include <utility>

#include "host/tty/control_sequences.h"

namespace host {

namespace {

// How an answer ends: with ST, or with the final byte of a control sequence (ECMA-48 5.4).
enum class Ending : std::uint8_t { string_terminator, final_byte };

struct Introducer {
  std::string_view text;
  TerminalAnswer::Kind kind;
  Ending ending;
};

// DCS (control::dcs), then 1 (valid request) or 0 (invalid), then $ r (DECRQSS) or + r (XTGETTCAP);
// APC G; CSI. None is the beginning of another.
constexpr std::array<Introducer, 6> introducers = {{
    {"\x1bP1$r", TerminalAnswer::Kind::status_string, Ending::string_terminator},
    {"\x1bP0$r", TerminalAnswer::Kind::status_string, Ending::string_terminator},
    {"\x1bP1+r", TerminalAnswer::Kind::terminal_capabilities, Ending::string_terminator},
    {"\x1bP0+r", TerminalAnswer::Kind::terminal_capabilities, Ending::string_terminator},
    {"\x1b_G", TerminalAnswer::Kind::kitty_graphics, Ending::string_terminator},
    {"\x1b[", TerminalAnswer::Kind::window_report, Ending::final_byte},
}};
constexpr char esc = '\x1b';
constexpr std::string_view string_terminator = control::st;
// Longer than any answer awaited; what grows past it is no answer, and goes on as it came.
constexpr std::size_t longest_body = 256;

bool begins_an_introducer(std::string_view bytes) {
  for (const Introducer& introducer : introducers)
    if (introducer.text.starts_with(bytes)) return true;
  return false;
}

int introducer_of(std::string_view bytes) {
  for (std::size_t i = 0; i < introducers.size(); ++i)
    if (introducers[i].text == bytes) return static_cast<int>(i);
  return -1;
}

bool final_byte(char c) {
  return c >= 0x40 && c <= 0x7E;
}

// ECMA-48 5.4: parameter bytes 30h-3Fh and intermediate bytes 20h-2Fh come before the final byte.
bool inside_control_sequence(char c) {
  return c >= 0x20 && c <= 0x3F;
}

// CSI ? and CSI >: the private markers of answers, which no key sends.
bool answer_marker(char c) {
  return c == '?' || c == '>';
}

bool plain_parameters(std::string_view text) {
  return text.find_first_not_of("0123456789;") == std::string_view::npos;
}

// A parameter of ECMA-48 5.4.2: digits, or -1 where it is empty or not a number.
int parameter_value(std::string_view text) {
  if (text.empty() || text.size() > 5) return -1;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

// Parameters split at ';', each into sub-parameters split at ':'.
std::vector<std::vector<int>> parameter_groups(std::string_view text) {
  std::vector<std::vector<int>> groups;
  for (;;) {
    const std::size_t semicolon = text.find(';');
    std::string_view group = text.substr(0, semicolon);
    std::vector<int> values;
    for (;;) {
      const std::size_t colon = group.find(':');
      values.push_back(parameter_value(group.substr(0, colon)));
      if (colon == std::string_view::npos) break;
      group.remove_prefix(colon + 1);
    }
    groups.push_back(std::move(values));
    if (semicolon == std::string_view::npos) break;
    text.remove_prefix(semicolon + 1);
  }
  return groups;
}

}  // namespace

void StatusReplyFilter::expect() {
  if (mode_ != Mode::always) mode_ = Mode::questions;
}

void StatusReplyFilter::stop_expecting() {
  if (mode_ != Mode::always) mode_ = Mode::off;
}

void StatusReplyFilter::filter_always() {
  mode_ = Mode::always;
}

std::string StatusReplyFilter::feed(std::string_view bytes) {
  std::string out;
  for (const char byte : bytes) take(byte, out);
  return out;
}

void StatusReplyFilter::take(char byte, std::string& out) {
  if (introducer_ >= 0) {
    const Introducer& introducer = introducers[static_cast<std::size_t>(introducer_)];
    if (introducer.ending == Ending::final_byte) {
      if (!inside_control_sequence(byte) && !final_byte(byte)) {
        // Broken by a byte that belongs to no control sequence: no answer, and the byte begins anew.
        out += body_;
        body_.clear();
        introducer_ = -1;
        take(byte, out);
        return;
      }
      // rxvt ends its Shift keys with $ straight after the parameters (CSI 2 $: Shift-Insert).
      const bool rxvt_end = byte == '$' && plain_parameters(std::string_view(body_).substr(2));
      body_ += byte;
      if (final_byte(byte) || rxvt_end) {
        end_control_sequence(out);
        return;
      }
    } else {
      if (body_.back() == esc && byte != string_terminator.back()) {
        // A string cut short by another sequence: the string is dropped, the sequence read anew.
        body_.clear();
        introducer_ = -1;
        take(esc, out);
        take(byte, out);
        return;
      }
      body_ += byte;
      if (body_.ends_with(string_terminator)) {
        end_string();
        return;
      }
    }
    if (body_.size() > introducer.text.size() + longest_body) {
      out += body_;  // no answer after all: on as it came
      body_.clear();
      introducer_ = -1;
    }
    return;
  }
  if (mode_ == Mode::off && held_.empty()) {
    out += byte;
    return;
  }
  held_ += byte;
  if (!begins_an_introducer(held_)) {
    // Every introducer begins with Esc and holds no other: a new Esc may begin one itself.
    held_.pop_back();
    out += held_;
    held_.clear();
    if (byte == esc && mode_ != Mode::off)
      held_ = byte;
    else
      out += byte;
  } else if (const int row = introducer_of(held_); row >= 0) {
    body_.swap(held_);
    held_.clear();
    introducer_ = row;
  }
}

void StatusReplyFilter::end_string() {
  const Introducer& introducer = introducers[static_cast<std::size_t>(introducer_)];
  const std::size_t lead = introducer.text.size();
  std::string inside = body_.substr(lead, body_.size() - lead - string_terminator.size());
  if (introducer.kind == TerminalAnswer::Kind::status_string)
    answers_.push_back(std::move(inside));
  else
    other_answers_.push_back({introducer.kind, std::move(inside)});
  body_.clear();
  introducer_ = -1;
}

void StatusReplyFilter::end_control_sequence(std::string& out) {
  // A control sequence is ours only when it is one of the answers awaited; keys, and while only the
  // questions are out the answers the key decoder reads, go on.
  std::string_view parameters = std::string_view(body_).substr(2, body_.size() - 3);
  const char marker = parameters.empty() ? '\0' : parameters.front();
  if (answer_marker(marker)) parameters.remove_prefix(1);
  const char final = body_.back();
  const bool always = mode_ == Mode::always;
  using Kind = TerminalAnswer::Kind;
  std::optional<Kind> kind;
  bool goes_on = false;
  if (plain_parameters(parameters)) {
    if (marker == '?' && final == 'c') {
      kind = Kind::device_attributes;
      goes_on = !always;  // the key decoder's sight of it ends the round trip
    } else if (marker == '>' && final == 'c') {
      kind = Kind::secondary_attributes;
    } else if (marker == '?' && final == 'S') {
      kind = Kind::graphics_attributes;
    } else if (marker == '?' && final == 'u' && always) {
      kind = Kind::keyboard_flags;
    } else if (final == 't' && (parameters.starts_with("4;") || parameters.starts_with("6;") ||
                                (always && parameters.starts_with("8;")))) {
      kind = Kind::window_report;
    }
  }
  if (kind) other_answers_.push_back({*kind, std::string(parameters)});
  if (!kind || goes_on) out += body_;
  body_.clear();
  introducer_ = -1;
}

bool StatusReplyFilter::answer_under_way() const {
  if (introducer_ < 0) return false;
  if (introducers[static_cast<std::size_t>(introducer_)].ending == Ending::string_terminator) return true;
  return body_.size() > 2 && answer_marker(body_[2]);
}

bool StatusReplyFilter::holding() const {
  return !held_.empty() || (introducer_ >= 0 && !answer_under_way());
}

std::optional<std::chrono::milliseconds> StatusReplyFilter::timeout() const {
  if (holding()) return escape_timeout;
  if (answer_under_way()) return answer_timeout;
  return std::nullopt;
}

std::string StatusReplyFilter::release() {
  std::string out;
  out.swap(held_);
  if (introducer_ >= 0 && !answer_under_way()) out += body_;
  body_.clear();
  introducer_ = -1;
  return out;
}

std::vector<std::string> StatusReplyFilter::take_answers() {
  std::vector<std::string> out;
  out.swap(answers_);
  return out;
}

std::vector<TerminalAnswer> StatusReplyFilter::take_other_answers() {
  std::vector<TerminalAnswer> out;
  out.swap(other_answers_);
  return out;
}

bool shows_direct_colour(std::string_view body, int red, int green, int blue) {
  if (!body.ends_with('m')) return false;
  body.remove_suffix(1);
  const std::vector<std::vector<int>> groups = parameter_groups(body);
  const auto is = [&](std::size_t g, int value) { return groups[g].size() == 1 && groups[g][0] == value; };
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const std::vector<int>& group = groups[g];
    if (group.size() >= 5 && group[0] == 48 && group[1] == 2) {
      // ITU T.416 puts a colour space before the three values; xterm leaves it out.
      const std::size_t at = group.size() - 3;
      if (group.size() <= 6 && group[at] == red && group[at + 1] == green && group[at + 2] == blue)
        return true;
    } else if (is(g, 48) && g + 4 < groups.size() && is(g + 1, 2)) {
      if (is(g + 2, red) && is(g + 3, green) && is(g + 4, blue)) return true;
    }
  }
  return false;
}

std::optional<int> keyboard_flags(const TerminalAnswer& answer) {
  if (answer.kind != TerminalAnswer::Kind::keyboard_flags) return std::nullopt;
  if (answer.body.empty()) return 0;
  const std::vector<std::vector<int>> groups = parameter_groups(answer.body);
  if (groups.size() != 1 || groups[0].size() != 1 || groups[0][0] < 0) return std::nullopt;
  return groups[0][0];
}

std::optional<TextAreaSize> text_area_size(const TerminalAnswer& answer) {
  if (answer.kind != TerminalAnswer::Kind::window_report) return std::nullopt;
  const std::vector<std::vector<int>> groups = parameter_groups(answer.body);
  if (groups.size() != 3) return std::nullopt;
  for (const auto& group : groups)
    if (group.size() != 1 || group[0] <= 0) return std::nullopt;
  if (groups[0][0] != 8) return std::nullopt;
  return TextAreaSize{groups[1][0], groups[2][0]};
}

}  // namespace host
