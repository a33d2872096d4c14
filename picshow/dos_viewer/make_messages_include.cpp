// Writes the texts that picshow prints as a NASM include for the 16-bit viewer: a label and `db` lines
// for each, ending in the dollar sign that DOS function 09h stops at, so both print the same bytes.
#include <cstdio>
#include <string_view>

#include "picshow/program/texts.h"

namespace {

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

}  // namespace

int main() {
  std::printf("; Generated from picshow/program/texts.h; edit the texts there.\n");
  for (const auto& [label, text] : texts) {
    std::printf("%.*s:\n", static_cast<int>(label.size()), label.data());
    for (std::size_t i = 0; i < text.size(); ++i) {
      std::printf(i % bytes_per_line == 0 ? "        db %u" : ",%u", static_cast<unsigned char>(text[i]));
      if (i % bytes_per_line == bytes_per_line - 1 || i + 1 == text.size()) std::printf("\n");
    }
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
