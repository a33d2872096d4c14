// Writes what the 16-bit viewer shares with the C++ side as two NASM includes, so that the assembler
// keeps no copy of it: the picture file's layout and the adapter codes as `equ` lines, and the texts,
// the option table and the Hercules register sets as labelled `db` and `dw` lines.
//
// Usage: make_viewer_includes LAYOUT_INC TABLES_INC
#include <cstdint>
#include <cstdio>
#include <span>
#include <string_view>
#include <utility>

#include "picshow/format/layout.h"
#include "picshow/program/command_line.h"
#include "picshow/program/texts.h"

namespace {

using picshow::AdapterCode;

struct Constant {
  std::string_view name;
  std::size_t value;
};

constexpr std::size_t code(AdapterCode adapter) {
  return static_cast<std::size_t>(adapter);
}

// The viewer's option table holds a word after each option's four characters: the adapter code, or 0
// for the option that prints the version text.
constexpr std::uint16_t version_option_code = 0;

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
    {"option_length", picshow::option_length},
    {"option_count", picshow::options.size()},
    {"option_size", picshow::option_length + sizeof(std::uint16_t)},
    {"hercules_crtc_registers", picshow::hercules_graphics.crtc.size()},
    {"hercules_graphics_configuration", picshow::hercules_graphics_configuration},
    {"hercules_video_on", picshow::hercules_video_on},
};

struct LabelledText {
  std::string_view label;
  std::string_view text;
};

constexpr LabelledText texts[] = {
    {"help_text", picshow::help_text},
    {"version_text", picshow::version_text},
    {"no_card_text", picshow::no_graphics_card_text},
    {"inappropriate_text", picshow::inappropriate_card_text},
    {"damaged_text", picshow::damaged_picture_text},
};

constexpr std::size_t bytes_per_line = 16;

void write_label(std::FILE* out, std::string_view label) {
  std::fprintf(out, "%.*s:\n", static_cast<int>(label.size()), label.data());
}

void write_bytes(std::FILE* out, std::span<const std::uint8_t> bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    std::fprintf(out, i % bytes_per_line == 0 ? "        db %u" : ",%u", bytes[i]);
    if (i % bytes_per_line == bytes_per_line - 1 || i + 1 == bytes.size()) std::fprintf(out, "\n");
  }
}

void write_bytes(std::FILE* out, std::string_view text) {
  write_bytes(out, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

void write_word(std::FILE* out, std::size_t value) {
  std::fprintf(out, "        dw 0x%zX\n", value);
}

void write_layout(std::FILE* out) {
  std::fprintf(out, "; Generated from picshow/format/layout.h and picshow/program/command_line.h.\n");
  for (const picshow::HeaderFieldPlace& place : picshow::picture_header_fields)
    std::fprintf(out, "header_%-32.*s equ 0x%zX\n", static_cast<int>(place.name.size()), place.name.data(),
                 place.offset);
  for (const auto& [name, value] : layout_constants)
    std::fprintf(out, "%-39.*s equ 0x%zX\n", static_cast<int>(name.size()), name.data(), value);
}

void write_hercules_setting(std::FILE* out, std::string_view label, const picshow::HerculesSetting& setting) {
  write_label(out, label);
  write_bytes(out, std::span(&setting.mode_control, 1));
  write_bytes(out, setting.crtc);
  write_word(out, setting.fill_word);
  write_word(out, setting.fill_words);
}

void write_tables(std::FILE* out) {
  std::fprintf(out,
               "; Generated from picshow/program/texts.h, picshow/program/command_line.h and "
               "picshow/format/layout.h.\n");
  for (const auto& [label, text] : texts) {
    write_label(out, label);
    write_bytes(out, text);
  }
  write_label(out, "option_table");
  for (const picshow::Option& option : picshow::options) {
    write_bytes(out, option.text);
    write_word(out, option.action == picshow::OptionAction::show_version ? version_option_code
                                                                         : code(option.adapter));
  }
  write_hercules_setting(out, "hercules_graphics", picshow::hercules_graphics);
  write_hercules_setting(out, "hercules_text", picshow::hercules_text);
}

bool write_include(const char* path, void (*write)(std::FILE*)) {
  std::FILE* out = std::fopen(path, "w");
  if (out == nullptr) return false;
  write(out);
  const bool written = std::ferror(out) == 0;
  return std::fclose(out) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_viewer_includes LAYOUT_INC TABLES_INC\n");
    return 2;
  }
  for (const auto& [path, write] : {std::pair{argv[1], &write_layout}, std::pair{argv[2], &write_tables}}) {
    if (!write_include(path, write)) {
      std::fprintf(stderr, "make_viewer_includes: cannot write %s\n", path);
      return 1;
    }
  }
  return 0;
}
