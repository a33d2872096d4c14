// Writes what the 16-bit viewer shares with the C++ side as two NASM includes, so that the assembler
// keeps no copy of it: the picture file's layout, the adapter codes and the display setups as `equ`
// lines, and the texts, the option table and the Hercules register sets as labelled `db` and `dw` lines.
//
// Usage: make_viewer_includes LAYOUT_INC TABLES_INC
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "picshow/format/display_setup.h"
#include "picshow/format/layout.h"
#include "picshow/program/command_line.h"
#include "picshow/program/picshow.h"
#include "picshow/program/texts.h"

namespace {

using picshow::AdapterCode;

struct Constant {
  std::string_view name;
  std::size_t value;
};

// Widens the enum's unsigned 16-bit value for the tables and the word writer; AdapterCode::none
// therefore comes out as 0xFFFF, not as -1.
constexpr std::size_t code(AdapterCode adapter) {
  return static_cast<std::size_t>(adapter);
}

// The viewer's option table holds a word after each option's four characters: the adapter code, or 0
// for the option that prints the version text.
constexpr std::uint16_t version_option_code = 0;

// Each name goes into the include as spelled, so it has to match the symbol that the assembler
// source uses. option_size is the stride of one option_table entry as write_tables lays it out:
// with four-character options, 4 + 2 = 6 bytes.
constexpr Constant layout_constants[] = {
    {"palette_offset", picshow::palette_offset},
    {"viewer_offset", picshow::viewer_offset},
    {"viewer_end", picshow::viewer_end},
    {"viewer_data_offset", picshow::viewer_data_offset},
    {"widest_planar_planes", picshow::widest_planar_planes},
    {"run_length_packing", picshow::run_length_packing},
    {"run_flag", picshow::run_flag},
    {"run_count_mask", picshow::run_count_mask},
    {"adapter_cga", code(AdapterCode::cga)},
    {"adapter_ega", code(AdapterCode::ega)},
    {"adapter_hercules", code(AdapterCode::hercules)},
    {"adapter_vga", code(AdapterCode::vga)},
    {"adapter_none", code(AdapterCode::none)},
    {"shown_code", picshow::shown_code},
    {"no_adapter_code", picshow::no_adapter_code},
    {"unsuitable_code", picshow::unsuitable_code},
    {"option_length", picshow::option_length},
    {"option_count", picshow::options.size()},
    {"option_size", picshow::option_length + sizeof(std::uint16_t)},
    {"hercules_crtc_registers", picshow::hercules_graphics.crtc.size()},
    {"hercules_memory_segment", picshow::hercules_memory_segment},
    {"hercules_graphics_configuration", picshow::hercules_graphics_configuration},
    {"hercules_video_on", picshow::hercules_video_on},
    {"bank_bytes", picshow::bank_bytes},
    {"most_display_rows", picshow::most_display_rows},
    {"colour_text_mode", picshow::colour_text_mode},
    {"monochrome_text_mode", picshow::monochrome_text_mode},
    {"ega_secondary_from", picshow::ega_secondary_from},
    {"ega_primary_from", picshow::ega_primary_from},
    {"ega_both_from", picshow::ega_both_from},
};

struct LabelledText {
  std::string_view label;
  std::string_view text;
};

// The writer adds no terminator, so a text's end mark has to be part of the text itself.
constexpr LabelledText texts[] = {
    {"help_text", picshow::help_text},
    {"version_text", picshow::version_text},
    {"no_card_text", picshow::no_graphics_card_text},
    {"inappropriate_text", picshow::inappropriate_card_text},
    {"damaged_text", picshow::damaged_picture_text},
};

// Only wraps the generated source; the assembled bytes are the same for any other width.
constexpr std::size_t bytes_per_line = 16;

// The precision argument bounds the output because a string_view need not end in a zero byte.
void write_label(std::FILE* out, std::string_view label) {
  std::fprintf(out, "%.*s:\n", static_cast<int>(label.size()), label.data());
}

// Index 0, 16, 32 and so on open a new `db` line, and a line closes after its 16th byte or the
// last one: 18 bytes give lines of 16 and 2, while 16 bytes give one line and one newline. Empty
// input writes nothing.
void write_bytes(std::FILE* out, std::span<const std::uint8_t> bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    std::fprintf(out, i % bytes_per_line == 0 ? "        db %u" : ",%u", bytes[i]);
    if (i % bytes_per_line == bytes_per_line - 1 || i + 1 == bytes.size()) std::fprintf(out, "\n");
  }
}

// Viewing the characters as unsigned bytes keeps those above 7Fh at 128 to 255, where a signed
// char would print wrongly.
void write_bytes(std::FILE* out, std::string_view text) {
  write_bytes(out, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

// `dw` stores 16 bits, low byte first, so the value must not exceed 0xFFFF.
void write_word(std::FILE* out, std::size_t value) {
  std::fprintf(out, "        dw 0x%zX\n", value);
}

// The assembler reads the hexadecimal number; the decimal one behind the semicolon is for people.
// A header field `width` at offset 11 becomes `header_width equ 0x000B  ; 11`.
void write_equ(std::FILE* out, std::string_view prefix, std::string_view name, std::size_t value) {
  const std::string full = std::string(prefix) + std::string(name);
  std::fprintf(out, "%-39s equ 0x%04zX  ; %zu\n", full.c_str(), value, value);
}

void write_layout(std::FILE* out) {
  std::fprintf(out,
               "; Generated from picshow/format/layout.h and display_setup.h, and from picshow/program/"
               "command_line.h and picshow.h; edit them there.\n");
  for (const picshow::HeaderFieldPlace& place : picshow::picture_header_fields)
    write_equ(out, "header_", place.name, place.offset);
  for (const auto& [name, value] : layout_constants) write_equ(out, "", name, value);
  // The setup's name keeps the symbols apart: `vga_rows` is 480 and `vga_256_rows` is 200.
  for (const picshow::DisplaySetup& setup : picshow::display_setups) {
    const std::string prefix = std::string(setup.name) + "_";
    // The Hercules setup has no BIOS mode, so no `hercules_mode` symbol is defined.
    if (setup.bios_mode) write_equ(out, prefix, "mode", *setup.bios_mode);
    write_equ(out, prefix, "rows", setup.rows);
    write_equ(out, prefix, "line_bytes", setup.line_bytes);
    write_equ(out, prefix, "segment", setup.segment);
    write_equ(out, prefix, "banks", setup.banks);
  }
}

// Only the start gets a label, so the viewer has to find the parts by position: mode control at 0,
// the 12 CRTC bytes at 1, the fill word at 13 and the word count at 15, 17 bytes in all. Changing
// the order or a size here means changing the assembler code too.
void write_hercules_setting(std::FILE* out, std::string_view label, const picshow::HerculesSetting& setting) {
  write_label(out, label);
  write_bytes(out, std::span(&setting.mode_control, 1));
  write_bytes(out, setting.crtc);
  write_word(out, setting.fill_word);
  write_word(out, setting.fill_words);
}

void write_tables(std::FILE* out) {
  std::fprintf(out,
               "; Generated from picshow/program/texts.h and command_line.h, and from "
               "picshow/format/layout.h; edit them there.\n");
  for (const auto& [label, text] : texts) {
    write_label(out, label);
    write_bytes(out, text);
  }
  // The table carries no end mark; its length is `option_count` in the layout include, taken from
  // the same array.
  write_label(out, "option_table");
  for (const picshow::Option& option : picshow::options) {
    write_bytes(out, option.text);
    // The version option's own adapter value is ignored. Zero is free to mark it because no
    // AdapterCode has that value.
    write_word(out, option.action == picshow::OptionAction::show_version ? version_option_code
                                                                         : code(option.adapter));
  }
  write_hercules_setting(out, "hercules_graphics", picshow::hercules_graphics);
  write_hercules_setting(out, "hercules_text", picshow::hercules_text);
}

// Returns true only if the file opened, took all the output and closed without error.
bool write_include(const char* path, void (*write)(std::FILE*)) {
  std::FILE* out = std::fopen(path, "w");
  if (out == nullptr) return false;
  write(out);
  // The error flag must be read before fclose, after which the stream is gone. fclose stands first
  // in the return so that it runs even after a failed write, and its own result counts because
  // buffered output may fail only then.
  const bool written = std::ferror(out) == 0;
  return std::fclose(out) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_viewer_includes LAYOUT_INC TABLES_INC\n");
    return 2;
  }
  // The first failure ends the run, so the tables are not attempted when the layout include cannot
  // be written.
  for (const auto& [path, write] : {std::pair{argv[1], &write_layout}, std::pair{argv[2], &write_tables}}) {
    if (!write_include(path, write)) {
      std::fprintf(stderr, "make_viewer_includes: cannot write %s\n", path);
      return 1;
    }
  }
  return 0;
}
