// Terminal input to BIOS keystrokes. The decoder is a recogniser in the manner of tmux's: at each point
// of the input it asks whether a sequence is complete, not a sequence at all, or needs more bytes; a
// lone Esc waits for the host's short timeout before it counts as the Esc key. Answers to the host's
// start-up questions (device attributes, kitty keyboard flags, window size) come out as replies, never
// as keys. A sequence that no table knows is dropped whole; invalid UTF-8 is dropped. A bracketed paste
// whose end bracket never comes ends after a longer quiet time, so that later keys are read again.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "host/common/bios_keys.h"
#include "pc/keyboard.h"

namespace host {

// What the terminal answered to a question.
struct TerminalReply {
  enum class Kind : std::uint8_t {
    device_attributes,  // DA1, CSI ? ... c: the sentinel that ends the start-up questions
    keyboard_flags,     // kitty keyboard protocol, CSI ? flags u: value = the flags
    text_area_size,     // xterm window operation 18, CSI 8 ; rows ; columns t
  };
  Kind kind = Kind::device_attributes;
  int value = 0;
  int rows = 0;
  int columns = 0;
  friend bool operator==(const TerminalReply&, const TerminalReply&) = default;
};

using InputEvent = std::variant<pc::Keystroke, TerminalReply>;

// A key sequence that the terminfo entry of the terminal names.
struct TerminfoKey {
  std::string sequence;
  Special key = Special::escape;
  Modifier modifier = Modifier::none;
};

class KeyDecoder {
 public:
  // The terminfo keys are tried before the built-in tables, so that a terminal's own entry wins.
  explicit KeyDecoder(std::vector<TerminfoKey> terminfo = {});

  // How long a lone Esc or a sequence cut short waits for the rest: a terminal sends a sequence in one
  // go, a person types slower.
  static constexpr std::chrono::milliseconds escape_timeout{25};
  // How long an open paste waits for more text or its end bracket: longer than the Esc timeout, since a
  // paste may come through a slow link in several pieces, and short enough for keys to come back soon.
  static constexpr std::chrono::milliseconds paste_timeout{200};

  // Decodes the bytes with any that wait from before; returns the keys and replies they complete.
  std::vector<InputEvent> feed(std::string_view bytes);
  // How long after the last input the host should call expire(): the Esc timeout while bytes wait for
  // the rest of a sequence, the paste timeout while a paste is open; none while nothing waits.
  std::optional<std::chrono::milliseconds> timeout() const;
  // The timeout ran out: waiting bytes are taken as they stand (a lone Esc is the Esc key, a sequence
  // cut short is dropped), and an open paste ends.
  std::vector<InputEvent> expire();

  // The three answers of a recogniser.
  enum class Answer : std::uint8_t { complete, not_mine, need_more };

 private:
  // Each step takes bytes from the front of the input, or none while they wait for more.
  void decode(bool at_end, std::vector<InputEvent>& out);
  std::size_t skip_overlong(std::string_view in);
  std::optional<std::size_t> take_pasted(std::string_view in, std::vector<InputEvent>& out);
  std::optional<std::size_t> take_sequence(std::string_view in, bool at_end, std::vector<InputEvent>& out);
  void start_skip(std::string_view overlong);

  std::vector<TerminfoKey> terminfo_;
  std::string pending_;
  bool in_paste_ = false;
  bool paste_after_cr_ = false;  // a CR LF pair in a paste is one Enter
  // An overlong control sequence is skipped to its end by the same grammar that parses it.
  enum class Skip : std::uint8_t { none, parameters, intermediates };
  Skip skip_ = Skip::none;
  bool skip_dollar_ends_ = false;  // rxvt's $ may still end it
};

}  // namespace host
