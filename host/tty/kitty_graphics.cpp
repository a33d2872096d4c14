/*
 * Writes a KittyCommand as escape sequences: keys_of spells the nonzero fields as a
 * comma-separated list, base64 turns the payload into text, and write_kitty_command joins them,
 * splitting long text into several sequences. The output is appended, so whatever `out` held stays
 * in front.
 */
#include "host/tty/kitty_graphics.h"

#include <string_view>

namespace host {

namespace {

// APC - ECMA-48 8.3.2 and G, kitty's graphics; ST ends it.
constexpr std::string_view graphics_lead = "\x1b_G";
constexpr std::string_view string_terminator = "\x1b\\";

// kitty's limit for one chunk of payload, a multiple of 4 so that each chunk is whole base64.
constexpr std::size_t chunk_chars = 4096;

// Three bytes become four characters of six bits each; a remainder of one or two bytes is padded
// with '=' to a full four.
std::string base64(std::span<const std::uint8_t> bytes) {
  constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t at = 0;
  for (; at + 3 <= bytes.size(); at += 3) {
    const std::uint32_t group =
        std::uint32_t{bytes[at]} << 16 | std::uint32_t{bytes[at + 1]} << 8 | bytes[at + 2];
    for (int shift = 18; shift >= 0; shift -= 6) out += alphabet[(group >> shift) & 0x3F];
  }
  const std::size_t left = bytes.size() - at;
  if (left > 0) {
    // The missing low bytes count as zero. Two bytes 4D 61 give "TWE=", while 4D alone gives
    // "TQ==".
    const std::uint32_t group =
        std::uint32_t{bytes[at]} << 16 | (left == 2 ? std::uint32_t{bytes[at + 1]} << 8 : 0);
    out += alphabet[(group >> 18) & 0x3F];
    out += alphabet[(group >> 12) & 0x3F];
    out += left == 2 ? alphabet[(group >> 6) & 0x3F] : '=';
    out += '=';
  }
  return out;
}

void add_key(std::string& keys, char key, std::string_view value) {
  if (!keys.empty()) keys += ',';
  keys += key;
  keys += '=';
  keys += value;
}
void add_key(std::string& keys, char key, char value) {
  // The view has an explicit length of 1 because a single char has no terminating zero.
  if (value != 0) add_key(keys, key, std::string_view(&value, 1));
}
void add_key(std::string& keys, char key, int value) {
  if (value != 0) add_key(keys, key, std::string_view(std::to_string(value)));
}

std::string keys_of(const KittyCommand& command) {
  std::string keys;
  add_key(keys, 'a', command.action);
  add_key(keys, 'd', command.deletion);
  add_key(keys, 't', command.medium);
  add_key(keys, 'f', command.format);
  add_key(keys, 'o', command.compression);
  add_key(keys, 'i', command.image_id);
  add_key(keys, 'p', command.placement_id);
  add_key(keys, 's', command.width_px);
  add_key(keys, 'v', command.height_px);
  add_key(keys, 'c', command.columns);
  add_key(keys, 'r', command.rows);
  // The int makes this pick the number overload, which writes the digit 1, or nothing for 0.
  add_key(keys, 'C', command.cursor_stays ? 1 : 0);
  add_key(keys, 'q', command.quiet);
  return keys;
}

}  // namespace

void write_kitty_command(const KittyCommand& command, std::span<const std::uint8_t> payload,
                         std::string& out) {
  const std::string keys = keys_of(command);
  if (payload.empty()) {
    out += graphics_lead;
    out += keys;
    out += string_terminator;
    return;
  }
  const std::string text = base64(payload);
  for (std::size_t at = 0; at < text.size(); at += chunk_chars) {
    // With >=, text of exactly 4096 characters (3072 bytes) is a single last chunk. 5000 bytes
    // make 6668 characters, sent as 4096 with m=1 and 2572 with m=0.
    const bool last = at + chunk_chars >= text.size();
    out += graphics_lead;
    // The keys go with the first chunk; the others carry m alone.
    if (at == 0) out += keys;
    // A payload that fits one chunk needs no m key at all.
    if (at == 0 && last) {
      out += ';';
    } else {
      // The comma parts m from the keys before it; with no keys, or in a later chunk, m stands
      // first.
      if (at == 0 && !keys.empty()) out += ',';
      out += last ? "m=0;" : "m=1;";
    }
    out += std::string_view(text).substr(at, chunk_chars);
    out += string_terminator;
  }
}

std::string kitty_command(const KittyCommand& command, std::span<const std::uint8_t> payload) {
  std::string out;
  write_kitty_command(command, payload, out);
  return out;
}

}  // namespace host
