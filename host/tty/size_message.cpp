#include "host/tty/size_message.h"

#include <algorithm>
#include <array>
#include <vector>

#include "host/tty/control_sequences.h"

namespace host {

namespace {

// Words over lines of at most `width` characters; a word longer than a line is cut.
std::vector<std::string> wrapped(std::string_view text, int width) {
  const auto limit = static_cast<std::size_t>(std::max(width, 1));
  std::vector<std::string> lines(1);
  while (!text.empty()) {
    const std::size_t space = text.find(' ');
    std::string_view word = text.substr(0, space);
    text = space == std::string_view::npos ? std::string_view{} : text.substr(space + 1);
    while (!word.empty()) {
      std::string& line = lines.back();
      const std::size_t room = line.empty() ? limit : limit - std::min(limit, line.size() + 1);
      if (word.size() <= room || (line.empty() && room > 0)) {
        if (!line.empty()) line += ' ';
        const std::size_t take = std::min(word.size(), room);
        line += word.substr(0, take);
        word.remove_prefix(take);
      }
      if (!word.empty()) lines.emplace_back();
    }
  }
  return lines;
}

}  // namespace

std::string size_message(int columns, int rows, std::string_view meanwhile) {
  const std::string size = std::to_string(columns) + " x " + std::to_string(rows);
  // From the fullest to the shortest: the first whose lines fit the terminal is shown.
  const std::array<std::string, 3> texts = {
      "This program shows an 80 x 25 screen, and this terminal is " + size +
          ". Please make it larger: the screen shows as soon as it fits, and " + std::string(meanwhile) + ".",
      "This terminal is " + size + "; the program needs 80 x 25. Please make it larger.",
      "Needs 80 x 25, not " + size + "."};
  std::vector<std::string> lines;
  for (const std::string& text : texts) {
    lines = wrapped(text, columns);
    if (static_cast<int>(lines.size()) <= rows) break;
  }
  // Never more lines than rows: a line feed on the last row would scroll the message away.
  lines.resize(std::min(lines.size(), static_cast<std::size_t>(std::max(rows, 1))));
  std::string out(control::begin_synchronized);
  out += control::reset_attributes;
  out += control::hide_cursor;
  out += control::cursor_home;
  out += control::erase_screen;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += "\r\n";
    out += lines[i];
  }
  out += control::end_synchronized;
  return out;
}

std::string size_message_removal() {
  return std::string(control::reset_attributes) + std::string(control::cursor_home) +
         std::string(control::erase_screen);
}

}  // namespace host
