// kitty's graphics protocol (APC G keys ; payload ST): every command that we send is a KittyCommand,
// written by kitty_command, so that its keys are spelt in one place.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace host {

// The keys we use; a key at its zero value is left out, and the terminal takes its default.
struct KittyCommand {
  char action = 0;            // a: T transmit and place, t transmit, p place, d delete, q query
  char deletion = 0;          // d: A every image, I an image by id and its data, i its placements alone
  char medium = 0;            // t: d direct, in the payload
  int format = 0;             // f: 24 RGB, 32 RGBA
  char compression = 0;       // o: z zlib deflate
  int image_id = 0;           // i
  int placement_id = 0;       // p
  int width_px = 0;           // s
  int height_px = 0;          // v
  int columns = 0;            // c: the cells the placement fills, the image scaled to them
  int rows = 0;               // r
  bool cursor_stays = false;  // C=1: the cursor does not move, so a placement on the last row never scrolls
  int quiet = 0;              // q: 1 no OK, 2 no answer at all
  friend bool operator==(const KittyCommand&, const KittyCommand&) = default;
};

// Appends the command with `payload` as base64, in chunks of at most 4096 characters (m=1 on every
// chunk but the last), or alone where there is no payload.
void write_kitty_command(const KittyCommand& command, std::span<const std::uint8_t> payload,
                         std::string& out);
std::string kitty_command(const KittyCommand& command, std::span<const std::uint8_t> payload = {});

}  // namespace host
