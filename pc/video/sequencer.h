// The EGA/VGA sequencer, ports 3C4h (index) and 3C5h (data).
//
//   index 0  reset
//         1  clocking mode
//         2  map mask        bits 3-0: the planes that CPU writes reach (plane 0 = bit 0)
//         3  character map select
//         4  memory mode     bit 3 chain 4: the low two address bits pick the plane (mode 13h)
#pragma once

#include <cstdint>

namespace pc::video {

enum class SequencerRegister : std::uint8_t {
  reset = 0,
  clocking_mode = 1,
  map_mask = 2,
  character_map_select = 3,
  memory_mode = 4,
};

enum class MapMask : std::uint8_t {
  plane_0 = 0b0001,
  plane_1 = 0b0010,
  plane_2 = 0b0100,
  plane_3 = 0b1000,
  all_planes = 0b1111,
};

enum class MemoryMode : std::uint8_t {
  extended_memory = 0b0000'0010,
  odd_even_off = 0b0000'0100,
  chain_4 = 0b0000'1000,
};

class Sequencer {
 public:
  void write_index(std::uint8_t value) { index_ = value; }
  std::uint8_t read_index() const { return index_; }
  void write_data(std::uint8_t value);
  std::uint8_t read_data() const;

  std::uint8_t map_mask() const { return map_mask_; }
  bool chain_4() const { return (memory_mode_ & static_cast<std::uint8_t>(MemoryMode::chain_4)) != 0; }
  // What a BIOS mode set leaves: every plane enabled, chained only in mode 13h.
  void reset_for_mode(bool chained);

 private:
  std::uint8_t index_ = 0;
  std::uint8_t reset_ = 0x03;
  std::uint8_t clocking_mode_ = 0x00;
  std::uint8_t map_mask_ = static_cast<std::uint8_t>(MapMask::all_planes);
  std::uint8_t character_map_select_ = 0x00;
  std::uint8_t memory_mode_ = static_cast<std::uint8_t>(MemoryMode::extended_memory);
};

}  // namespace pc::video
