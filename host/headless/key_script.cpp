#include "host/headless/key_script.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <utility>

#include "host/common/bios_keys.h"
#include "pc/cp866.h"

namespace host {

namespace {

bool is_space(char c) {
  return std::isspace(static_cast<unsigned char>(c)) != 0;
}

void skip_space(std::string_view& rest) {
  while (!rest.empty() && is_space(rest.front())) rest.remove_prefix(1);
}

// The text up to the next space.
std::string_view take_word(std::string_view& rest) {
  std::size_t end = 0;
  while (end < rest.size() && !is_space(rest[end])) ++end;
  const std::string_view word = rest.substr(0, end);
  rest.remove_prefix(end);
  return word;
}

// A time such as 500ms, 1.5s or 2m, in nanoseconds; none if the word is no such time. A double holds
// any time up to the longest wait exactly enough, and a huge number cannot overflow it.
std::optional<double> duration_ns(std::string_view word) {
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
    if (ec != std::errc() || end != number.data() + number.size() || !(value >= 0)) return std::nullopt;
    return value * unit.ns;
  }
  return std::nullopt;
}

// The script as it grows: a wait belongs to the key after it, and all the waits together are bounded
// so that a script cannot ask the virtual clock to run for longer than anyone will watch.
class ScriptBuilder {
  static_assert(KeyScript::longest_wait == std::chrono::minutes(1440), "the messages call it a day");

 public:
  void add_key(pc::Keystroke key) {
    script_.keys.push_back({key, pending_wait_});
    pending_wait_.reset();
  }

  bool add_wait(std::string_view word, std::string& error) {
    const auto ns = duration_ns(word);
    if (!ns) {
      error = "key script: 'wait' wants a time such as 500ms, 2s or 1m, not '" + std::string(word) + "'";
      return false;
    }
    const pc::Nanos limit = KeyScript::longest_wait;
    if (*ns > static_cast<double>(limit.count())) {
      error = "key script: 'wait " + std::string(word) + "' is longer than a day (1440m)";
      return false;
    }
    const pc::Nanos wait(static_cast<std::int64_t>(std::llround(*ns)));
    if (wait > limit - waited_) {
      error = "key script: at 'wait " + std::string(word) + "' the waits add up to more than a day (1440m)";
      return false;
    }
    waited_ += wait;
    pending_wait_ = pending_wait_.value_or(pc::Nanos(0)) + wait;
    return true;
  }

  // A wait at the end lets time pass with no key after it.
  KeyScript finish() && {
    if (pending_wait_) script_.keys.push_back({std::nullopt, pending_wait_});
    return std::move(script_);
  }

 private:
  KeyScript script_;
  std::optional<pc::Nanos> pending_wait_;
  pc::Nanos waited_{};
};

// The characters of a quoted text, after its opening quote, up to and with its closing quote; a
// backslash takes the next character as it stands.
bool add_quoted_text(std::string_view& rest, ScriptBuilder& script, std::string& error) {
  while (!rest.empty()) {
    if (rest.front() == '"') {
      rest.remove_prefix(1);
      return true;
    }
    if (rest.front() == '\\' && rest.size() > 1) rest.remove_prefix(1);
    const auto decoded = pc::decode_utf8(rest);
    const auto byte = decoded ? pc::cp866_from_unicode(decoded->character) : std::nullopt;
    if (!byte) {
      error = "key script: a character in a quoted text is not in code page 866";
      return false;
    }
    script.add_key(character_keystroke(*byte));
    rest.remove_prefix(decoded->length);
  }
  error = "key script: a quoted text is not closed";
  return false;
}

bool add_named_key(std::string_view word, ScriptBuilder& script, std::string& error) {
  const auto key = keystroke_by_name(word);
  if (!key) {
    error = "key script: no key is called '" + std::string(word) + "'";
    return false;
  }
  script.add_key(*key);
  return true;
}

}  // namespace

std::optional<KeyScript> KeyScript::parse(std::string_view text, std::string& error) {
  ScriptBuilder script;
  std::string_view rest = text;
  for (skip_space(rest); !rest.empty(); skip_space(rest)) {
    bool read = false;
    if (rest.front() == '"') {
      rest.remove_prefix(1);
      read = add_quoted_text(rest, script, error);
    } else if (const std::string_view word = take_word(rest); word == "wait") {
      skip_space(rest);
      read = script.add_wait(take_word(rest), error);
    } else {
      read = add_named_key(word, script, error);
    }
    if (!read) return std::nullopt;
  }
  return std::move(script).finish();
}

}  // namespace host
