/*
 * Loads a 16-bit executable into a fresh megabyte of memory and runs it on libx86emu until it
 * ends, faults or uses up its instructions. The emulator calls back for each memory access, port
 * access and interrupt; the two handlers find the run's Session through the emulator's private
 * pointer, and the Session serves the call from its own memory or from the harness's pc::Machine.
 * What the program does is gathered in the DosRun on the way. The machine outlives a run, so keys
 * have to be queued in it beforehand.
 */
#include "tests/picshow/dos/dos_harness.h"

#include <x86emu.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>

#include "pc/video/video_bios.h"

namespace picshow::dos {
namespace {

constexpr std::uint32_t conventional_memory_end = 0xA0000;
// Addresses from A0000h up to here go to the virtual adapters; above it, memory can be read but
// the program's writes are dropped.
constexpr std::uint32_t display_memory_end = 0xC8000;
constexpr std::uint32_t memory_bytes = 0x100000;
// Every vector points at an IRET in the BIOS area, so 35h hands back something a program could call.
constexpr std::uint16_t bios_segment = 0xF000;
constexpr std::uint16_t iret_offset = 0xFF53;
// Far more than any picture takes; a program past it has run away.
constexpr std::uint64_t instruction_limit = 400'000'000;

// `what` followed by a number in hex, as the fault messages name calls.
std::string named(const char* what, unsigned number, const char* suffix = "h") {
  char text[64];
  std::snprintf(text, sizeof text, "%s %02X%s", what, number, suffix);
  return text;
}

// Reads a little-endian word. There is no bounds check: run() first makes sure of 1Ch bytes, and
// the highest offset it asks for is 16h.
std::uint16_t word_at(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

struct Session {
  DosHarness& harness;
  DosRun& result;
  std::vector<std::uint8_t> memory = std::vector<std::uint8_t>(memory_bytes, 0);
  x86emu_t* emu = nullptr;

  pc::Machine& machine() { return harness.machine; }
  bool interrupts_enabled() const { return (emu->x86.R_FLG & F_IF) != 0; }

  // Keeps the first reason, so a later fault cannot hide the one that started the trouble.
  void stop(std::string why) {
    if (result.fault.empty()) result.fault = std::move(why);
    x86emu_stop(emu);
  }

  // Addresses wrap at 1 MB, as on a 20-bit bus: FFFF:0010 reads address 0. Display addresses are
  // handed on as a segment and an offset below 16, so B8123h becomes B812:0003.
  std::uint8_t read_byte(std::uint32_t address) {
    address &= memory_bytes - 1;
    if (address >= conventional_memory_end && address < display_memory_end) {
      return machine().read_memory(
          {static_cast<std::uint16_t>(address >> 4), static_cast<std::uint16_t>(address & 0x0F)});
    }
    return memory[address];
  }
  void write_byte(std::uint32_t address, std::uint8_t value) {
    address &= memory_bytes - 1;
    if (address >= conventional_memory_end && address < display_memory_end) {
      machine().write_memory(
          {static_cast<std::uint16_t>(address >> 4), static_cast<std::uint16_t>(address & 0x0F)}, value);
    } else if (address < conventional_memory_end) {
      memory[address] = value;
    }
  }
  std::uint32_t linear(std::uint16_t segment, std::uint16_t offset) const {
    return std::uint32_t{segment} * 16 + offset;
  }

  void out(std::uint16_t port, std::uint8_t value) {
    result.port_writes.push_back({port, value, interrupts_enabled()});
    machine().out(static_cast<pc::Port>(port), value);
  }

  // Every path returns true, even after stop(), so that the emulator takes the interrupt as served
  // and does not go through the vector as well.
  bool dos() {
    auto& x = emu->x86;
    switch (x.R_AH) {
      case 0x09: {
        std::string text;
        for (std::uint16_t offset = x.R_DX;; ++offset) {
          const char c = static_cast<char>(read_byte(linear(x.R_DS, offset)));
          if (c == '$') break;
          // The 16-bit offset would wrap to 0 after this and the search could go on for ever, so a
          // text must end within its segment.
          if (offset == 0xFFFF) return stop("a text without its dollar sign"), true;
          text += c;
        }
        result.printed += text;
        machine().dos_print(text);
        return true;
      }
      case 0x25:
        write_byte(x.R_AL * 4u, static_cast<std::uint8_t>(x.R_DX));
        write_byte(x.R_AL * 4u + 1, static_cast<std::uint8_t>(x.R_DX >> 8));
        write_byte(x.R_AL * 4u + 2, static_cast<std::uint8_t>(x.R_DS));
        write_byte(x.R_AL * 4u + 3, static_cast<std::uint8_t>(x.R_DS >> 8));
        return true;
      case 0x35:
        x.R_BX = static_cast<std::uint16_t>(read_byte(x.R_AL * 4u) | read_byte(x.R_AL * 4u + 1) << 8);
        x86emu_set_seg_register(
            emu, x.R_ES_SEL,
            static_cast<std::uint16_t>(read_byte(x.R_AL * 4u + 2) | read_byte(x.R_AL * 4u + 3) << 8));
        return true;
      case 0x4C:
        result.ended = true;
        result.return_code = x.R_AL;
        x86emu_stop(emu);
        return true;
      case 0x62:
        x.R_BX = prefix_segment;
        return true;
      default:
        return stop(named("DOS function", x.R_AH)), true;
    }
  }

  bool video_bios() {
    auto& x = emu->x86;
    switch (x.R_AH) {
      case 0x00:
        result.modes_set.push_back(x.R_AL);
        // The copy has to be taken before the mode set clears the display; each further mode set
        // replaces it, so the last one counts.
        result.before_last_mode_set = machine().video;
        machine().set_video_mode(x.R_AL);
        return true;
      case 0x0F: {
        const auto current = pc::video::current_mode(machine());
        x.R_AL = current.mode;
        x.R_AH = current.columns;
        x.R_BH = current.page;
        return true;
      }
      case 0x10:
        if (x.R_AL == 0x00) {
          pc::video::set_palette_register(machine(), x.R_BL, x.R_BH);
        } else if (x.R_AL == 0x10) {
          pc::video::set_dac_register(machine(), x.R_BL, {x.R_DH, x.R_CH, x.R_CL});
        } else {
          return stop(named("video BIOS function 10h/", x.R_AL)), true;
        }
        return true;
      case 0x1B: {
        std::array<std::uint8_t, pc::video::functionality_state_bytes> buffer{};
        const std::uint32_t destination = linear(x.R_ES, x.R_DI);
        // The program's buffer is read in first and written back whole, so bytes that
        // functionality_state leaves alone keep their values.
        for (std::uint32_t i = 0; i < buffer.size(); ++i) buffer[i] = read_byte(destination + i);
        x.R_AL = pc::video::functionality_state(machine(), buffer, x.R_AL);
        for (std::uint32_t i = 0; i < buffer.size(); ++i) write_byte(destination + i, buffer[i]);
        return true;
      }
      default:
        return stop(named("video BIOS function", x.R_AH)), true;
    }
  }

  bool keyboard() {
    auto& x = emu->x86;
    if (x.R_AH != 0x00) return stop(named("keyboard function", x.R_AH)), true;
    // Taken before the key is popped, so the snapshot exists even when the queue is empty and the
    // run ends in a fault. With several key waits the last one stays.
    result.shown = machine().video;
    const auto key = machine().keyboard.pop();
    if (!key) return stop("a key wait with no key to come"), true;
    x.R_AL = key->character;
    x.R_AH = key->scan_code;
    return true;
  }

  bool timer() {
    auto& x = emu->x86;
    if (x.R_AH != 0x00) return stop(named("timer function", x.R_AH)), true;
    // Brings the timer up to the clock's present time before reading it. The count is split over
    // CX:DX, so 12345h gives CX = 1 and DX = 2345h; AL = 0 says that midnight has not passed.
    machine().timer.run_until(machine().now());
    const std::uint32_t ticks = machine().timer.tick_count();
    x.R_CX = static_cast<std::uint16_t>(ticks >> 16);
    x.R_DX = static_cast<std::uint16_t>(ticks);
    x.R_AL = 0;
    return true;
  }

  bool interrupt(std::uint8_t number, unsigned type) {
    // Anything but an INT instruction, such as a divide error, is the program's failure and must
    // not be taken for a BIOS or DOS call with the same number.
    if ((type & 0xFF) != INTR_TYPE_SOFT) return stop(named("processor fault", number)), true;
    switch (number) {
      case 0x10:
        return video_bios();
      case 0x16:
        return keyboard();
      case 0x1A:
        return timer();
      case 0x21:
        return dos();
      default:
        return stop(named("interrupt", number)), true;
    }
  }

  unsigned memio(std::uint32_t address, std::uint32_t* value, unsigned type) {
    const unsigned size = type & 0xFF;
    const unsigned bytes = size == X86EMU_MEMIO_8 || size == X86EMU_MEMIO_8_NOPERM ? 1
                           : size == X86EMU_MEMIO_16                               ? 2
                                                                                   : 4;
    switch (type & ~0xFFu) {
      case X86EMU_MEMIO_R:
      case X86EMU_MEMIO_X:
        *value = 0;
        for (unsigned i = 0; i < bytes; ++i) *value |= std::uint32_t{read_byte(address + i)} << (8 * i);
        return 0;
      case X86EMU_MEMIO_W:
        for (unsigned i = 0; i < bytes; ++i)
          write_byte(address + i, static_cast<std::uint8_t>(*value >> (8 * i)));
        return 0;
      case X86EMU_MEMIO_I:
        *value = 0;
        for (unsigned i = 0; i < bytes; ++i) {
          *value |= std::uint32_t{machine().in(static_cast<pc::Port>(address + i))} << (8 * i);
        }
        return 0;
      case X86EMU_MEMIO_O:
        // Wider accesses are split into bytes, lowest address first. Writing 0F02h to port 3C4h
        // thus sends 02h to the index port and then 0Fh to the data port at 3C5h; the other order
        // would write to whichever register was selected before.
        for (unsigned i = 0; i < bytes; ++i)
          out(static_cast<std::uint16_t>(address + i), static_cast<std::uint8_t>(*value >> (8 * i)));
        return 0;
      default:
        return 1;
    }
  }
};

Session* session_of(x86emu_t* emu) {
  return static_cast<Session*>(emu->_private);
}

unsigned memio_handler(x86emu_t* emu, u32 address, u32* value, unsigned type) {
  return session_of(emu)->memio(address, value, type);
}

int interrupt_handler(x86emu_t* emu, u8 number, unsigned type) {
  return session_of(emu)->interrupt(number, type) ? 1 : 0;
}

struct EmuDeleter {
  void operator()(x86emu_t* emu) const { x86emu_done(emu); }
};

}  // namespace

// The adapters are set up once here, not in run(), so a second run on the same harness starts with
// the display as the first left it.
DosHarness::DosHarness(pc::video::Configuration configuration) {
  machine.set_video_configuration(configuration);
}

DosRun DosHarness::run(std::span<const std::uint8_t> file, std::string_view command_tail) {
  DosRun result;
  if (file.size() < 0x1C || file[0] != 'M' || file[1] != 'Z') {
    result.fault = "not an executable";
    return result;
  }
  const std::size_t last_page_bytes = word_at(file, 0x02);
  const std::size_t pages = word_at(file, 0x04);
  const std::size_t header_bytes = std::size_t{word_at(file, 0x08)} * 16;
  // The last page counts only its used bytes, and 0 there means a full page: 3 pages with 80 bytes
  // in the last give 1536 - 432 = 1104. With no pages this could wrap below zero, which is why
  // `pages == 0` is tested first below.
  const std::size_t file_bytes = pages * 512 - (last_page_bytes == 0 ? 0 : 512 - last_page_bytes);
  const std::size_t image_bytes = file_bytes - std::min(file_bytes, header_bytes);
  // Relocations are refused because none are applied when the image is copied. A tail of 126 bytes
  // is the longest that fits: it fills 81h to FEh, and its carriage return takes FFh, the prefix's
  // last byte.
  if (pages == 0 || file_bytes > file.size() || header_bytes >= file_bytes || word_at(file, 0x06) != 0 ||
      std::uint32_t{image_segment} * 16 + image_bytes > conventional_memory_end ||
      command_tail.size() > 126) {
    result.fault = "a load image that DOS would refuse";
    return result;
  }

  Session session{*this, result};
  for (std::uint32_t vector = 0; vector < 256; ++vector) {
    session.memory[vector * 4] = iret_offset & 0xFF;
    session.memory[vector * 4 + 1] = iret_offset >> 8;
    session.memory[vector * 4 + 2] = bios_segment & 0xFF;
    session.memory[vector * 4 + 3] = bios_segment >> 8;
  }
  // Stored directly, because write_byte drops writes at this address.
  session.memory[session.linear(bios_segment, iret_offset)] = 0xCF;

  const std::uint32_t prefix = std::uint32_t{prefix_segment} * 16;
  session.memory[prefix] = 0xCD;  // INT 20h, where a program that returns lands
  session.memory[prefix + 1] = 0x20;
  session.memory[prefix + 2] = static_cast<std::uint8_t>(conventional_memory_end >> 4);
  session.memory[prefix + 3] = static_cast<std::uint8_t>(conventional_memory_end >> 12);
  session.memory[prefix + 0x80] = static_cast<std::uint8_t>(command_tail.size());
  std::copy(command_tail.begin(), command_tail.end(), session.memory.begin() + prefix + 0x81);
  session.memory[prefix + 0x81 + command_tail.size()] = '\r';
  std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(header_bytes), image_bytes,
              session.memory.begin() + std::uint32_t{image_segment} * 16);

  // Declared after the session, so the emulator is destroyed first and its private pointer never
  // outlives what it points to.
  const std::unique_ptr<x86emu_t, EmuDeleter> emu(x86emu_new(X86EMU_PERM_RWX, X86EMU_PERM_RW));
  session.emu = emu.get();
  emu->_private = &session;
  x86emu_set_memio_handler(emu.get(), memio_handler);
  x86emu_set_intr_handler(emu.get(), interrupt_handler);
  auto& x = emu->x86;
  // The header's CS and SS count from the load image, so the load segment is added; DS and ES
  // start at the prefix, where the program finds its command tail.
  x86emu_set_seg_register(emu.get(), x.R_CS_SEL,
                          static_cast<std::uint16_t>(image_segment + word_at(file, 0x16)));
  x86emu_set_seg_register(emu.get(), x.R_SS_SEL,
                          static_cast<std::uint16_t>(image_segment + word_at(file, 0x0E)));
  x86emu_set_seg_register(emu.get(), x.R_DS_SEL, prefix_segment);
  x86emu_set_seg_register(emu.get(), x.R_ES_SEL, prefix_segment);
  x.R_IP = word_at(file, 0x14);
  x.R_SP = word_at(file, 0x10);
  x.R_FLG = F_IF | 0x0002;
  emu->max_instr = instruction_limit;

  x86emu_run(emu.get(), X86EMU_RUN_MAX_INSTR | X86EMU_RUN_LOOP);
  // Reached when neither function 4Ch nor stop() ended the run, as when the instruction limit runs
  // out. The number is CS in the upper 16 bits and IP in the lower.
  if (!result.ended && result.fault.empty()) {
    result.fault = named("stopped without ending at", std::uint32_t{x.R_CS} << 16 | x.R_IP, "");
  }
  return result;
}

}  // namespace picshow::dos
