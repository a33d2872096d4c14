// Writes the viewer's texts as a NASM include: a label and `db` lines for each, ended by the dollar sign
// that DOS function 09h stops at.
#include <cstdio>
#include <string_view>

#include "picshow/dos_viewer/messages.h"

namespace {

struct LabelledText {
  std::string_view label;
  std::string_view text;
};

constexpr LabelledText texts[] = {
    {"help_text", picshow::messages::help_text},
    {"version_text", picshow::messages::version_text},
    {"no_card_text", picshow::messages::no_card_text},
    {"inappropriate_text", picshow::messages::inappropriate_text},
};

constexpr std::size_t bytes_per_line = 16;

}  // namespace

int main() {
  std::printf("; Generated from picshow/dos_viewer/messages.h; edit the texts there.\n");
  for (const auto& [label, text] : texts) {
    std::printf("%.*s:\n", static_cast<int>(label.size()), label.data());
    for (std::size_t i = 0; i < text.size(); ++i) {
      std::printf(i % bytes_per_line == 0 ? "        db %u" : ",%u", static_cast<unsigned char>(text[i]));
      if (i % bytes_per_line == bytes_per_line - 1) {
        std::printf("\n");
      }
    }
    std::printf("%s'$'\n", text.size() % bytes_per_line == 0 ? "        db " : ",");
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
