// Text bound for a standard stream: sdpic's reports, messages and help. Gathered in memory and written
// to its descriptor in whole pieces, without the C++ streams, whose locale and standard streams would be
// set up at every start, for about a tenth of the start's time.
#pragma once

#include <charconv>
#include <concepts>
#include <string>
#include <string_view>

namespace picshow::tool {

class TextOut {
 public:
  // How often the text goes out: when flushed (and at the end), or at the end of every line as well.
  enum class Flushing { when_asked, every_line };

  // Text that is only kept, for whoever reads `text()`.
  TextOut() = default;
  // Text for `descriptor`. `before`, where given, is flushed first whenever this one writes, so that
  // an error follows the output that came before it.
  TextOut(int descriptor, Flushing flushing, TextOut* before = nullptr)
      : descriptor_(descriptor), flushing_(flushing), before_(before) {}
  ~TextOut() { flush(); }
  TextOut(const TextOut&) = delete;
  TextOut& operator=(const TextOut&) = delete;

  TextOut& operator<<(std::string_view text);
  TextOut& operator<<(char character) { return *this << std::string_view(&character, 1); }
  template <std::integral Number>
  requires(!std::same_as<Number, char> && !std::same_as<Number, bool>) TextOut& operator<<(Number number) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    return *this << std::string_view(digits, static_cast<std::size_t>(end - digits));
  }

  // Writes what waits to the descriptor: 0, or the errno value of the first write that failed, after
  // which the text is dropped. Text that is only kept stays.
  int flush();
  const std::string& text() const { return text_; }

 private:
  int descriptor_ = -1;
  Flushing flushing_ = Flushing::when_asked;
  TextOut* before_ = nullptr;
  std::string text_;
  int failure_ = 0;
};

}  // namespace picshow::tool
