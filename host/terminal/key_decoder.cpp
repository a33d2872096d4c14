#include "host/terminal/key_decoder.h"

#include <algorithm>
#include <array>
#include <optional>
#include <type_traits>
#include <variant>

#include "host/terminal/key_tables.h"
#include "host/tty/status_reply.h"
#include "pc/cp866.h"

namespace host {

static_assert(StatusReplyFilter::escape_timeout == KeyDecoder::escape_timeout,
              "a key waits no longer in the answer filter than in the decoder");

namespace {

using Answer = KeyDecoder::Answer;

constexpr char esc = '\x1b';
// Longer than any key: a longer sequence that ends like one is dropped.
constexpr std::size_t longest_key = 64;
// Longer than any answer of a terminal (32 parameters of 6 digits); a control sequence that grows past
// it is skipped to its final byte.
constexpr std::size_t longest_sequence = 256;

// A key as the terminal named it, before the BIOS table turns it into a keystroke.
struct KeyPress {
  bool special = false;
  Special key = Special::escape;
  char32_t character = 0;
  unsigned modifiers = 0;  // keys::shift_bit, alt_bit, ...
};

struct PasteStart {};

// What a recogniser found: nothing (dropped), a key, a reply, or the start of a paste.
using Found = std::variant<std::monostate, KeyPress, TerminalReply, PasteStart>;

struct Recognised {
  Answer answer = Answer::not_mine;
  std::size_t length = 0;  // bytes taken when complete
  Found found{};
};

Recognised need_more() {
  return {Answer::need_more, 0, {}};
}
Recognised dropped(std::size_t length) {
  return {Answer::complete, length, {}};
}
Recognised key(std::size_t length, KeyPress press) {
  return {Answer::complete, length, press};
}
Recognised reply(std::size_t length, TerminalReply r) {
  return {Answer::complete, length, r};
}

KeyPress special(Special k, unsigned modifiers = 0) {
  return {true, k, 0, modifiers};
}
KeyPress character(char32_t c, unsigned modifiers = 0) {
  return {false, Special::escape, c, modifiers};
}

unsigned modifier_bit(Modifier m) {
  switch (m) {
    case Modifier::shift:
      return keys::shift_bit;
    case Modifier::ctrl:
      return keys::ctrl_bit;
    case Modifier::alt:
      return keys::alt_bit;
    case Modifier::none:
      break;
  }
  return 0;
}

// The xterm modifier parameter is one more than the bit set; 0 and 1 mean none.
unsigned modifier_bits(int parameter) {
  if (parameter <= 1) return 0;
  return static_cast<unsigned>(parameter - 1) & ~keys::kitty_lock_bits & 0xFF;
}

// One modifier for the BIOS table: Alt before Ctrl before Shift, as the keyboard interrupt checks them.
Modifier bios_modifier(unsigned bits) {
  if (bits & (keys::alt_bit | keys::xterm_meta_bit | keys::kitty_hyper_bit | keys::kitty_meta_bit))
    return Modifier::alt;
  if (bits & keys::ctrl_bit) return Modifier::ctrl;
  if (bits & keys::shift_bit) return Modifier::shift;
  return Modifier::none;
}

// The code page 866 byte of a character that has one above ASCII (letters, box characters); the
// pictures that code page 866 shows for control codes are no characters to type.
std::optional<std::uint8_t> cp866_high_byte(char32_t c) {
  if (c < 0x80) return std::nullopt;
  const auto byte = pc::cp866_from_unicode(c);
  if (!byte || *byte < 0x80) return std::nullopt;
  return byte;
}

char32_t shifted(char32_t c) {
  if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
  if (c >= U'\u0430' && c <= U'\u044F') return c - 0x20;  // а..я
  if (c == U'\u0451') return U'\u0401';                   // ё
  for (const auto& row : keys::us_shifted)
    if (static_cast<char32_t>(row.plain) == c) return static_cast<char32_t>(row.shifted);
  return c;
}

std::optional<pc::Keystroke> ctrl_character(char32_t c) {
  // Ctrl works by key: Ctrl with a Cyrillic letter is Ctrl with the Latin character on the same key.
  if (const auto byte = cp866_high_byte(c))
    if (const auto latin = latin_key(*byte)) c = static_cast<char32_t>(*latin);
  if (c >= 'A' && c <= 'Z') c = c - 'A' + 'a';
  if (c >= 'a' && c <= 'z') return character_keystroke(static_cast<std::uint8_t>(c - 'a' + 1));
  switch (c) {
    case '@':
    case '2':
      return pc::Keystroke{0x00, 0x03};  // Ctrl-2 gives the NUL character with the key's scan code
    case ' ':
      return character_keystroke(' ');
    case '[':
    case '\\':
    case ']':
      return character_keystroke(static_cast<std::uint8_t>(c - 0x40));
    case '^':
    case '6':
      return character_keystroke(0x1E);
    case '_':
    case '-':
      return character_keystroke(0x1F);
    default:
      return std::nullopt;
  }
}

std::optional<pc::Keystroke> to_keystroke(const KeyPress& press) {
  const Modifier modifier = bios_modifier(press.modifiers);
  if (press.special) return special_keystroke(press.key, modifier);
  char32_t c = press.character;
  for (const auto& row : keys::code_point_keys)
    if (row.code == c) return special_keystroke(row.key, modifier);
  switch (modifier) {
    case Modifier::alt:
      if (c < 0x80) return alt_keystroke(static_cast<char>(c));
      // Alt works by key: Alt with a Cyrillic letter is Alt with the Latin letter on the same key.
      if (const auto byte = cp866_high_byte(shifted(c))) {
        const pc::Keystroke typed = character_keystroke(*byte);
        if (typed.scan_code != 0) return pc::Keystroke{0, typed.scan_code};
      }
      return std::nullopt;
    case Modifier::ctrl:
      return ctrl_character(c);
    case Modifier::shift:
      c = shifted(c);
      break;
    case Modifier::none:
      break;
  }
  if (c >= 0x20 && c < 0x7F) return character_keystroke(static_cast<std::uint8_t>(c));
  if (const auto byte = cp866_high_byte(c)) return character_keystroke(*byte);
  return std::nullopt;
}

// A byte below 20h or 7Fh, as the terminal sends the key that makes it.
KeyPress control_byte(std::uint8_t byte) {
  switch (byte) {
    case 0x08:  // ^H: what many terminals send for Backspace
    case 0x7F:  // DEL: what most send
      return special(Special::backspace);
    case 0x09:
      return special(Special::tab);
    case 0x0D:
      return special(Special::enter);
    case 0x1B:
      return special(Special::escape);
    default:
      return character(static_cast<char32_t>(byte + 0x40), keys::ctrl_bit);  // ^A is Ctrl and A
  }
}

KeyPress with_alt(KeyPress press) {
  press.modifiers |= keys::alt_bit;
  return press;
}

// A UTF-8 character. xterm without metaSendsEscape sends Alt and a key as the character with bit 7
// set (Alt-a is U+00E1); those that code page 866 lacks are read so.
Recognised recognise_utf8(std::string_view in, bool at_end) {
  bool truncated = false;
  const auto decoded = pc::decode_utf8(in, &truncated);
  if (!decoded) {
    if (truncated) return at_end ? dropped(in.size()) : need_more();
    return dropped(1);
  }
  const char32_t c = decoded->character;
  if (c >= 0xA0 && c <= 0xFF && !cp866_high_byte(c) && c - 0x80 >= 0x20 && c - 0x80 < 0x7F)
    return key(decoded->length, character(c - 0x80, keys::alt_bit));
  return key(decoded->length, character(c));
}

// A control sequence as ECMA-48 5.4 shapes it: CSI, parameter bytes, intermediate bytes, final byte.
struct ControlSequence {
  // More than any terminal answers with (xterm's DA1 at VT420 level holds 12); parameters beyond it
  // are dropped, the sequence is not.
  static constexpr std::size_t max_parameters = 32;
  static constexpr std::size_t max_parts = 3;  // kitty's sub-parameters, separated by colons
  char marker = 0;                             // a private marker: < = > ?
  std::array<std::array<int, max_parts>, max_parameters> parameters{};
  std::array<bool, max_parameters> present{};
  std::size_t count = 0;
  bool odd = false;  // a private byte inside the parameters
  std::string_view intermediates;
  char final_byte = 0;

  int parameter(std::size_t i, int default_value = 0) const {
    return i < count && present[i] ? parameters[i][0] : default_value;
  }
  int part(std::size_t i, std::size_t j, int default_value) const {
    return i < count && parameters[i][j] != 0 ? parameters[i][j] : default_value;
  }
};

// Parses the sequence that starts at `start` (after CSI or SS3). Returns the answer and, when
// complete, the length and the parts. `rxvt_dollar`: a $ ends the sequence (rxvt's Shift keys).
Answer parse_control_sequence(std::string_view in, std::size_t start, bool rxvt_dollar, bool at_end,
                              ControlSequence& seq, std::size_t& length) {
  std::size_t i = start;
  if (i < in.size() && in[i] >= '<' && in[i] <= '?') seq.marker = in[i++];
  std::size_t part = 0;
  for (; i < in.size() && in[i] >= 0x30 && in[i] <= 0x3F; ++i) {
    const char b = in[i];
    const std::size_t p = seq.count == 0 ? 0 : seq.count - 1;
    if (b >= '0' && b <= '9') {
      if (seq.count == 0) seq.count = 1;
      if (p < ControlSequence::max_parameters && part < ControlSequence::max_parts) {
        int& value = seq.parameters[p][part];
        value = std::min(value * 10 + (b - '0'), 1'000'000);
        if (part == 0) seq.present[p] = true;
      }
    } else if (b == ';') {
      if (seq.count == 0) seq.count = 1;
      ++seq.count;
      part = 0;
    } else if (b == ':') {
      if (seq.count == 0) seq.count = 1;
      ++part;
    } else {
      seq.odd = true;
    }
  }
  seq.count = std::min(seq.count, ControlSequence::max_parameters);
  const std::size_t intermediates_start = i;
  if (rxvt_dollar && seq.marker == 0 && i < in.size() && in[i] == '$') {
    seq.final_byte = '$';
    length = i + 1;
    return Answer::complete;
  }
  while (i < in.size() && in[i] >= 0x20 && in[i] <= 0x2F) ++i;
  seq.intermediates = in.substr(intermediates_start, i - intermediates_start);
  if (i == in.size()) {
    length = i;
    return at_end ? Answer::not_mine : Answer::need_more;
  }
  if (in[i] >= 0x40 && in[i] <= 0x7E) {
    seq.final_byte = in[i];
    length = i + 1;
    return Answer::complete;
  }
  length = i;  // broken by a byte that belongs to no sequence: drop what came before it
  return Answer::not_mine;
}

template <typename Row, std::size_t N>
const Row* find_final(const std::array<Row, N>& table, char final_byte) {
  for (const Row& row : table)
    if (row.final_byte == final_byte) return &row;
  return nullptr;
}

const keys::NumberKey* find_number(int number) {
  for (const auto& row : keys::csi_number_keys)
    if (row.number == number) return &row;
  return nullptr;
}

// kitty's CSI code ; modifiers u and xterm's modifyOtherKeys CSI 27 ; modifiers ; code ~.
Recognised code_point_key(std::size_t length, int code, int modifiers) {
  if (code <= 0 || code > 0x10FFFF) return dropped(length);
  const auto u = static_cast<std::uint32_t>(code);
  const unsigned bits = modifier_bits(modifiers);
  for (const auto& row : keys::kitty_keypad_characters)
    if (row.code == u) return key(length, character(static_cast<char32_t>(row.character), bits));
  for (const auto& row : keys::kitty_keypad_keys)
    if (row.code == u) return key(length, special(row.key, bits));
  if (u >= 0xE000 && u <= 0xF8FF) return dropped(length);  // other private-use keys: lock keys, media
  return key(length, character(static_cast<char32_t>(u), bits));
}

// The Linux console's F1-F5: CSI [ and a letter.
Recognised recognise_linux_console_key(std::string_view in, bool at_end) {
  if (in.size() == 3) return at_end ? dropped(3) : need_more();
  if (in[3] < 0x40 || in[3] > 0x7E) return dropped(3);
  if (const auto* row = find_final(keys::linux_console_keys, in[3])) return key(4, special(row->key));
  return dropped(4);
}

// A handler reads a complete control sequence, without intermediates, whose final byte it owns.
using CsiHandler = Recognised (*)(const ControlSequence& seq, std::size_t length);

// DA1, CSI ? ... c: the last answer to the start-up questions.
Recognised device_attributes(const ControlSequence&, std::size_t length) {
  return reply(length, {TerminalReply::Kind::device_attributes, 0, 0, 0});
}

// kitty's keyboard flags, CSI ? flags u.
Recognised keyboard_flags(const ControlSequence& seq, std::size_t length) {
  return reply(length, {TerminalReply::Kind::keyboard_flags, seq.parameter(0), 0, 0});
}

// xterm's text area size in characters, CSI 8 ; rows ; columns t.
Recognised text_area_size(const ControlSequence& seq, std::size_t length) {
  if (seq.parameter(0) == 8 && seq.count >= 3)
    return reply(length, {TerminalReply::Kind::text_area_size, 0, seq.parameter(1), seq.parameter(2)});
  return dropped(length);
}

// CSI n ~ and CSI n ; m ~: the VT220's keys with xterm's modifier, modifyOtherKeys' CSI 27 ; m ; code ~,
// and the start of a bracketed paste.
Recognised vt220_number_key(const ControlSequence& seq, std::size_t length) {
  const int number = seq.parameter(0);
  if (number == keys::paste_start) return {Answer::complete, length, PasteStart{}};
  if (number == 27 && seq.count >= 3) return code_point_key(length, seq.parameter(2), seq.parameter(1));
  if (const auto* row = find_number(number))
    return key(length, special(row->key, modifier_bits(seq.parameter(1)) | modifier_bit(row->implied)));
  return dropped(length);
}

// rxvt's CSI n $, CSI n ^ and CSI n @: the VT220's number, with the modifier in the final byte.
Recognised rxvt_number_key(const ControlSequence& seq, std::size_t length) {
  const auto* rxvt = find_final(keys::rxvt_finals, seq.final_byte);
  if (rxvt == nullptr || seq.count != 1) return dropped(length);
  if (const auto* row = find_number(seq.parameter(0)))
    return key(length, special(row->key, modifier_bit(row->implied) | modifier_bit(rxvt->modifier)));
  return dropped(length);
}

// kitty's CSI code[:shifted[:base]] ; modifiers[:event] [; text] u; event 3 is a key release.
Recognised kitty_key(const ControlSequence& seq, std::size_t length) {
  if (seq.part(1, 1, 1) == 3) return dropped(length);
  return code_point_key(length, seq.parameter(0), seq.parameter(1, 1));
}

// CSI X and CSI 1 ; m X: the key by its final byte, with xterm's modifier. A first parameter other than
// 1 is no key: CSI row ; column R is a cursor report.
Recognised xterm_final_key(const ControlSequence& seq, std::size_t length) {
  const auto* row = find_final(keys::csi_final_keys, seq.final_byte);
  if (row == nullptr || (seq.count >= 1 && seq.present[0] && seq.parameter(0) != 1)) return dropped(length);
  unsigned bits = modifier_bits(seq.parameter(1, 1));
  if (seq.final_byte == 'Z') bits |= keys::shift_bit;  // CBT is Shift-Tab whatever the parameter says
  return key(length, special(row->key, bits));
}

// rxvt's Shift arrows, CSI a..d.
Recognised rxvt_shift_arrow(const ControlSequence& seq, std::size_t length) {
  const auto* row = find_final(keys::rxvt_arrows, seq.final_byte);
  if (row == nullptr || seq.count != 0) return dropped(length);
  return key(length, special(row->key, keys::shift_bit));
}

// The handlers by final byte, without a private marker and after the marker ?, as in tmux's key table;
// a sequence whose final byte has no handler is no key and is dropped whole.
struct CsiTable {
  std::array<CsiHandler, 0x80> plain{};
  std::array<CsiHandler, 0x80> question{};
  bool clash = false;  // two handlers claimed one final byte
};

constexpr CsiTable build_csi_table() {
  CsiTable table;
  const auto claim = [&](std::array<CsiHandler, 0x80>& by_final, char final_byte, CsiHandler handler) {
    CsiHandler& slot = by_final[static_cast<unsigned char>(final_byte)];
    if (slot != nullptr) table.clash = true;
    slot = handler;
  };
  claim(table.question, 'c', device_attributes);
  claim(table.question, 'u', keyboard_flags);
  claim(table.plain, 't', text_area_size);
  claim(table.plain, '~', vt220_number_key);
  claim(table.plain, 'u', kitty_key);
  for (const auto& row : keys::rxvt_finals) claim(table.plain, row.final_byte, rxvt_number_key);
  for (const auto& row : keys::csi_final_keys) claim(table.plain, row.final_byte, xterm_final_key);
  for (const auto& row : keys::rxvt_arrows) claim(table.plain, row.final_byte, rxvt_shift_arrow);
  return table;
}

constexpr CsiTable csi_table = build_csi_table();
static_assert(!csi_table.clash, "each final byte of a control sequence has one handler");

CsiHandler csi_handler(const ControlSequence& seq) {
  const auto final_byte = static_cast<unsigned char>(seq.final_byte);
  if (final_byte >= csi_table.plain.size() || !seq.intermediates.empty()) return nullptr;
  if (seq.marker == 0) return csi_table.plain[final_byte];
  if (seq.marker == '?') return csi_table.question[final_byte];
  return nullptr;
}

Recognised recognise_csi(std::string_view in, bool at_end) {
  if (in.size() >= 3 && in[2] == '[') return recognise_linux_console_key(in, at_end);
  ControlSequence seq;
  std::size_t length = 0;
  const Answer answer = parse_control_sequence(in, 2, true, at_end, seq, length);
  if (answer == Answer::need_more) return need_more();
  if (answer == Answer::not_mine || seq.odd) return dropped(length);
  const CsiHandler handler = csi_handler(seq);
  return handler != nullptr ? handler(seq, length) : dropped(length);
}

Recognised recognise_ss3(std::string_view in, bool at_end) {
  if (in.size() == 2) {
    if (!at_end) return need_more();
    return key(2, with_alt(character('O')));  // Esc then O, typed: Alt-O
  }
  ControlSequence seq;
  std::size_t length = 0;
  const Answer answer = parse_control_sequence(in, 2, false, at_end, seq, length);
  if (answer == Answer::need_more) return need_more();
  if (answer == Answer::not_mine || seq.odd || seq.marker != 0 || !seq.intermediates.empty())
    return dropped(length);
  // Old xterms and Konsole put the modifier straight after SS3 (SS3 5 A); others write 1 ; 5.
  const unsigned bits = seq.count == 0 ? 0 : modifier_bits(seq.parameter(seq.count - 1, 1));
  const char f = seq.final_byte;
  if (f == keys::ss3_keypad_enter) return key(length, special(Special::enter, bits));
  if (f != 'Z')
    if (const auto* row = find_final(keys::csi_final_keys, f)) return key(length, special(row->key, bits));
  if (const auto* row = find_final(keys::rxvt_arrows, f))
    return key(length, special(row->key, keys::ctrl_bit));
  if (const auto* row = find_final(keys::ss3_keypad_keys, f))
    return key(length, character(static_cast<char32_t>(row->character), bits));
  return dropped(length);
}

struct Context {
  const std::vector<TerminfoKey>& terminfo;
};

Recognised recognise_terminfo(std::string_view in, bool at_end, const Context& context) {
  const TerminfoKey* best = nullptr;
  bool longer_possible = false;
  for (const TerminfoKey& entry : context.terminfo) {
    if (in.starts_with(entry.sequence)) {
      if (!best || entry.sequence.size() > best->sequence.size()) best = &entry;
    } else if (entry.sequence.starts_with(in)) {
      longer_possible = true;
    }
  }
  if (longer_possible && !at_end) return need_more();
  if (best) return key(best->sequence.size(), special(best->key, modifier_bit(best->modifier)));
  return {};
}

Recognised recognise_escape(std::string_view in, bool at_end, const Context& context) {
  if (const Recognised r = recognise_terminfo(in, at_end, context); r.answer != Answer::not_mine) return r;
  if (in.size() == 1) return at_end ? key(1, special(Special::escape)) : need_more();
  const auto second = static_cast<std::uint8_t>(in[1]);
  if (second == '[') return recognise_csi(in, at_end);
  if (second == 'O') return recognise_ss3(in, at_end);
  if (second == 0x1B) {
    // rxvt and others send Alt with a key as Esc and the key's sequence.
    if (in.size() == 2) return at_end ? key(1, special(Special::escape)) : need_more();
    if (in[2] != '[' && in[2] != 'O') return key(1, special(Special::escape));
    Recognised inner = recognise_escape(in.substr(1), at_end, context);
    if (inner.answer != Answer::complete) return inner;
    inner.length += 1;
    if (auto* press = std::get_if<KeyPress>(&inner.found)) *press = with_alt(*press);
    return inner;
  }
  if (second < 0x20 || second == 0x7F) return key(2, with_alt(control_byte(second)));
  if (second < 0x80) return key(2, with_alt(character(second)));
  Recognised inner = recognise_utf8(in.substr(1), at_end);
  if (inner.answer == Answer::need_more) return inner;
  if (!std::holds_alternative<KeyPress>(inner.found)) return key(1, special(Special::escape));
  inner.length += 1;
  inner.found = with_alt(std::get<KeyPress>(inner.found));
  return inner;
}

Recognised recognise(std::string_view in, bool at_end, const Context& context) {
  const auto first = static_cast<std::uint8_t>(in[0]);
  if (first == 0x1B) {
    Recognised r = recognise_escape(in, at_end, context);
    // However it arrived, a key longer than any key is dropped; an answer may be as long as it is.
    if (r.answer == Answer::complete && r.length > longest_key && std::holds_alternative<KeyPress>(r.found))
      r.found = std::monostate{};
    if (r.answer == Answer::complete && r.length > longest_sequence) r.found = std::monostate{};
    return r;
  }
  if (first < 0x20 || first == 0x7F) return key(1, control_byte(first));
  if (first < 0x80) return key(1, character(first));
  return recognise_utf8(in, at_end);
}

void emit_key(const KeyPress& press, std::vector<InputEvent>& out) {
  if (const auto keystroke = to_keystroke(press)) out.emplace_back(*keystroke);
}

}  // namespace

KeyDecoder::KeyDecoder(std::vector<TerminfoKey> terminfo) {
  // Only escape sequences: single bytes (kbs as ^?, kcub1 as ^H) are better known by the tables.
  for (auto& entry : terminfo)
    if (entry.sequence.size() >= 2 && entry.sequence[0] == esc) terminfo_.push_back(std::move(entry));
}

void KeyDecoder::start_skip(std::string_view in) {
  // Where the parse of the sequence stands: after Esc (or Esc Esc), CSI or SS3, a private marker, then
  // parameter bytes and perhaps intermediate bytes; nothing else waits this long.
  std::size_t i = 1;
  if (i < in.size() && in[i] == esc) ++i;
  const bool csi = i < in.size() && in[i] == '[';
  ++i;
  const bool marker = i < in.size() && in[i] >= '<' && in[i] <= '?';
  while (i < in.size() && in[i] >= 0x30 && in[i] <= 0x3F) ++i;
  skip_ = i < in.size() ? Skip::intermediates : Skip::parameters;
  skip_dollar_ends_ = csi && !marker;
}

std::vector<InputEvent> KeyDecoder::feed(std::string_view bytes) {
  pending_.append(bytes);
  std::vector<InputEvent> out;
  decode(false, out);
  return out;
}

std::vector<InputEvent> KeyDecoder::expire() {
  std::vector<InputEvent> out;
  decode(true, out);
  return out;
}

std::optional<std::chrono::milliseconds> KeyDecoder::timeout() const {
  if (in_paste_) return paste_timeout;
  if (skip_ != Skip::none || !pending_.empty()) return escape_timeout;
  return std::nullopt;
}

void KeyDecoder::decode(bool at_end, std::vector<InputEvent>& out) {
  std::size_t at = 0;
  while (at < pending_.size()) {
    const std::string_view in = std::string_view(pending_).substr(at);
    std::optional<std::size_t> taken;
    if (skip_ != Skip::none) {
      taken = skip_overlong(in);
    } else if (in_paste_) {
      taken = take_pasted(in, out);
      if (!taken && at_end) {
        // The paste timed out without its end bracket: what waits is read as typed after it, so that
        // an Esc that the user pressed to get out is the Esc key.
        in_paste_ = false;
        taken = 0;
      }
    } else {
      taken = take_sequence(in, at_end, out);
    }
    if (!taken) break;
    at += *taken;
  }
  pending_.erase(0, at);
  if (at_end) {
    skip_ = Skip::none;
    in_paste_ = false;
  }
}

std::size_t KeyDecoder::skip_overlong(std::string_view in) {
  // ECMA-48 5.4: parameter bytes, then intermediate bytes, then the final byte; any other byte ends the
  // sequence and is read for itself, as parse_control_sequence does.
  const auto b = static_cast<std::uint8_t>(in[0]);
  const bool parameter = b >= 0x30 && b <= 0x3F;
  const bool intermediate = b >= 0x20 && b <= 0x2F;
  if (skip_ == Skip::parameters && parameter) return 1;
  if (intermediate && !(skip_ == Skip::parameters && skip_dollar_ends_ && b == '$')) {
    skip_ = Skip::intermediates;
    return 1;
  }
  skip_ = Skip::none;
  return (b >= 0x40 && b <= 0x7E) || b == '$' ? 1 : 0;
}

std::optional<std::size_t> KeyDecoder::take_pasted(std::string_view in, std::vector<InputEvent>& out) {
  // Text between the paste brackets is typed as it stands; only the end bracket is a sequence.
  const auto b = static_cast<std::uint8_t>(in[0]);
  if (b == 0x1B) {
    if (in.starts_with(keys::paste_end)) {
      in_paste_ = false;
      return keys::paste_end.size();
    }
    if (keys::paste_end.starts_with(in)) return std::nullopt;  // the end bracket may be on its way
    return 1;
  }
  const bool after_cr = paste_after_cr_;
  paste_after_cr_ = b == 0x0D;
  if (b == 0x0D || (b == 0x0A && !after_cr)) {
    emit_key(special(Special::enter), out);
    return 1;
  }
  if (b == 0x09) {
    emit_key(special(Special::tab), out);
    return 1;
  }
  if (b < 0x20 || b == 0x7F) return 1;
  bool truncated = false;
  const auto decoded = pc::decode_utf8(in, &truncated);
  if (!decoded) {
    if (truncated) return std::nullopt;  // the rest of the character may be on its way
    return 1;
  }
  emit_key(character(decoded->character), out);
  return decoded->length;
}

std::optional<std::size_t> KeyDecoder::take_sequence(std::string_view in, bool at_end,
                                                     std::vector<InputEvent>& out) {
  const Recognised r = recognise(in, at_end, Context{terminfo_});
  if (r.answer == Answer::need_more) {
    if (in.size() <= longest_sequence || in[0] != esc) return std::nullopt;
    start_skip(in);
    return in.size();
  }
  std::visit(
      [&](const auto& found) {
        using T = std::decay_t<decltype(found)>;
        if constexpr (std::is_same_v<T, KeyPress>) {
          emit_key(found, out);
        } else if constexpr (std::is_same_v<T, TerminalReply>) {
          out.emplace_back(found);
        } else if constexpr (std::is_same_v<T, PasteStart>) {
          in_paste_ = true;
          paste_after_cr_ = false;
        }
      },
      r.found);
  return std::max<std::size_t>(r.length, 1);
}

}  // namespace host
