/*
 * Holds the sequencer's registers behind an index and data pair: write_index picks the register
 * that the next write_data or read_data reaches. Video passes the map mask and the chain 4 bit
 * kept here to the planes when it routes a write.
 */
#include "pc/video/sequencer.h"

namespace pc::video {

void Sequencer::write_data(std::uint8_t value) {
  // Three index bits count, so 0Ah selects the map mask; a write with 5-7 matches no case and is
  // dropped.
  switch (static_cast<SequencerRegister>(index_ & 0x07)) {
    case SequencerRegister::reset:
      reset_ = value & 0x03;
      break;
    case SequencerRegister::clocking_mode:
      clocking_mode_ = value;
      break;
    case SequencerRegister::map_mask:
      map_mask_ = value & static_cast<std::uint8_t>(MapMask::all_planes);
      break;
    case SequencerRegister::character_map_select:
      character_map_select_ = value & 0x3F;
      break;
    case SequencerRegister::memory_mode:
      memory_mode_ = value & 0x0E;
      break;
  }
}

std::uint8_t Sequencer::read_data() const {
  switch (static_cast<SequencerRegister>(index_ & 0x07)) {
    case SequencerRegister::reset:
      return reset_;
    case SequencerRegister::clocking_mode:
      return clocking_mode_;
    case SequencerRegister::map_mask:
      return map_mask_;
    case SequencerRegister::character_map_select:
      return character_map_select_;
    case SequencerRegister::memory_mode:
      return memory_mode_;
  }
  return 0xFF;  // indexes 5-7 select no register
}

// The index, reset, clocking mode and character map registers keep what the program last wrote.
void Sequencer::reset_for_mode(bool chained) {
  map_mask_ = static_cast<std::uint8_t>(MapMask::all_planes);
  memory_mode_ = static_cast<std::uint8_t>(MemoryMode::extended_memory);
  if (chained) memory_mode_ |= static_cast<std::uint8_t>(MemoryMode::chain_4);
}

}  // namespace pc::video
