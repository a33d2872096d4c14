#include "host/terminal/status_reply.h"

#include <array>
#include <cstddef>

#include "host/terminal/control_sequences.h"

namespace host {

namespace {

// How an answer ends: with ST, or with the final byte of a control sequence (ECMA-48 5.4).
enum class Ending { string_terminator, final_byte };

struct Introducer {
  std::string_view text;
  TerminalAnswer::Kind kind;
  Ending ending;
};

// DCS (control::dcs), then 1 (valid request) or 0 (invalid), then $ r; APC G; CSI.
constexpr std::array<Introducer, 4> introducers = {{
    {"\x1bP1$r", TerminalAnswer::Kind::status_string, Ending::string_terminator},
    {"\x1bP0$r", TerminalAnswer::Kind::status_string, Ending::string_terminator},
    {"\x1b_G", TerminalAnswer::Kind::kitty_graphics, Ending::string_terminator},
    {"\x1b[", TerminalAnswer::Kind::window_report, Ending::final_byte},
}};
constexpr std::string_view string_terminator = control::st;
// Longer than any answer awaited; what grows past it is no answer, and goes on to the decoder.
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

std::string StatusReplyFilter::feed(std::string_view bytes) {
  std::string out;
  for (const char byte : bytes) {
    if (introducer_ >= 0) {
      body_ += byte;
      const Introducer& introducer = introducers[static_cast<std::size_t>(introducer_)];
      const std::size_t lead = introducer.text.size();
      if (introducer.ending == Ending::final_byte && final_byte(byte)) {
        end_control_sequence(out);
      } else if (introducer.ending == Ending::string_terminator && body_.ends_with(string_terminator)) {
        const std::string inside = body_.substr(lead, body_.size() - lead - string_terminator.size());
        if (introducer.kind == TerminalAnswer::Kind::status_string)
          answers_.push_back(inside);
        else
          other_answers_.push_back({introducer.kind, inside});
        body_.clear();
        introducer_ = -1;
      } else if (body_.size() > lead + longest_body) {
        out += body_;  // no answer after all: on as it came
        body_.clear();
        introducer_ = -1;
      }
      continue;
    }
    if (!expecting_ && held_.empty()) {
      out += byte;
      continue;
    }
    held_ += byte;
    if (!begins_an_introducer(held_)) {
      out += held_;
      held_.clear();
    } else if (const int row = introducer_of(held_); row >= 0) {
      body_.swap(held_);
      held_.clear();
      introducer_ = row;
    }
  }
  return out;
}

void StatusReplyFilter::end_control_sequence(std::string& out) {
  // A control sequence is ours only when it is one of the answers awaited; keys and the answers the
  // key decoder reads go on.
  const std::string_view inside = std::string_view(body_).substr(2);
  const std::string_view parameters = inside.substr(0, inside.size() - 1);
  const char final = inside.back();
  const bool plain = parameters.find_first_not_of("0123456789;") == std::string_view::npos;
  if (final == 'c' && parameters.starts_with('?') &&
      parameters.substr(1).find_first_not_of("0123456789;") == std::string_view::npos) {
    // DA1 goes on as well: the key decoder's sight of it ends the round trip.
    other_answers_.push_back({TerminalAnswer::Kind::device_attributes, std::string(parameters.substr(1))});
    out += body_;
  } else if (final == 't' && plain && (parameters.starts_with("4;") || parameters.starts_with("6;"))) {
    other_answers_.push_back({TerminalAnswer::Kind::window_report, std::string(parameters)});
  } else {
    out += body_;
  }
  body_.clear();
  introducer_ = -1;
}

std::string StatusReplyFilter::release() {
  std::string out;
  out.swap(held_);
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

}  // namespace host
