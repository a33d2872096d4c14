#include "host/terminal/status_reply.h"

#include <array>
#include <cstddef>

#include "host/terminal/control_sequences.h"

namespace host {

namespace {

// DCS (control::dcs), then 1 (valid request) or 0 (invalid), then $ r.
constexpr std::array<std::string_view, 2> introducers = {"\x1bP1$r", "\x1bP0$r"};
constexpr std::string_view string_terminator = control::st;
// Longer than any answer to SGR; what grows past it is no answer, and goes on to the decoder.
constexpr std::size_t longest_body = 256;

bool begins_an_introducer(std::string_view bytes) {
  for (const std::string_view introducer : introducers)
    if (introducer.starts_with(bytes)) return true;
  return false;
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
    if (in_answer_) {
      body_ += byte;
      const std::size_t introducer = introducers[0].size();
      if (body_.ends_with(string_terminator)) {
        answers_.push_back(body_.substr(introducer, body_.size() - introducer - string_terminator.size()));
        body_.clear();
        in_answer_ = false;
      } else if (body_.size() > introducer + longest_body) {
        out += body_;  // no answer after all: on as it came
        body_.clear();
        in_answer_ = false;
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
    } else if (held_.size() == introducers[0].size()) {
      body_.swap(held_);
      held_.clear();
      in_answer_ = true;
    }
  }
  return out;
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
