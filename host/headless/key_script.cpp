#include "host/headless/key_script.h"

#include <cctype>
#include <charconv>
#include <cmath>

#include "host/common/bios_keys.h"
#include "pc/cp866.h"

namespace host {

namespace {

std::optional<pc::Nanos> parse_duration(std::string_view word) {
  struct Unit {
    std::string_view suffix;
    double ns;
  };
  constexpr Unit units[] = {{"ms", 1e6}, {"s", 1e9}, {"m", 60e9}};
  for (const Unit& unit : units) {
    if (word.size() <= unit.suffix.size() || !word.ends_with(unit.suffix)) continue;
    const std::string_view number = word.substr(0, word.size() - unit.suffix.size());
    double value = 0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (ec != std::errc() || end != number.data() + number.size() || !(value >= 0) || value > 1e6)
      return std::nullopt;
    return pc::Nanos(static_cast<std::int64_t>(std::llround(value * unit.ns)));
  }
  return std::nullopt;
}

}  // namespace

std::optional<KeyScript> KeyScript::parse(std::string_view text, std::string& error) {
  KeyScript script;
  std::optional<pc::Nanos> pending_wait;
  auto add = [&](pc::Keystroke key) {
    script.keys.push_back({key, pending_wait});
    pending_wait.reset();
  };

  std::size_t i = 0;
  while (i < text.size()) {
    if (std::isspace(static_cast<unsigned char>(text[i]))) {
      ++i;
      continue;
    }
    if (text[i] == '"') {
      ++i;
      bool closed = false;
      while (i < text.size()) {
        if (text[i] == '"') {
          closed = true;
          ++i;
          break;
        }
        if (text[i] == '\\' && i + 1 < text.size()) ++i;
        const auto decoded = pc::decode_utf8(text.substr(i));
        const auto byte = decoded ? pc::cp866_from_unicode(decoded->character) : std::nullopt;
        if (!byte) {
          error = "key script: a character in a quoted text is not in code page 866";
          return std::nullopt;
        }
        add(character_keystroke(*byte));
        i += decoded->length;
      }
      if (!closed) {
        error = "key script: a quoted text is not closed";
        return std::nullopt;
      }
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) ++end;
    const std::string_view word = text.substr(i, end - i);
    i = end;
    if (word == "wait") {
      while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
      end = i;
      while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) ++end;
      const auto duration = parse_duration(text.substr(i, end - i));
      if (!duration) {
        error = "key script: 'wait' wants a time such as 500ms, 2s or 1m, not '" +
                std::string(text.substr(i, end - i)) + "'";
        return std::nullopt;
      }
      pending_wait = pending_wait.value_or(pc::Nanos(0)) + *duration;
      i = end;
      continue;
    }
    const auto key = keystroke_by_name(word);
    if (!key) {
      error = "key script: no key is called '" + std::string(word) + "'";
      return std::nullopt;
    }
    add(*key);
  }
  if (pending_wait) script.keys.push_back({std::nullopt, pending_wait});
  return script;
}

}  // namespace host
