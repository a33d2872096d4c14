/*
 * Gathers text in memory and writes it on a flush, after the stream that goes before it; the first
 * failure is kept, and later flushes drop their text and return it.
 */
#include "picshow/tool/text_out.h"

#include "picshow/tool/output_file.h"

namespace picshow::tool {

TextOut& TextOut::operator<<(std::string_view text) {
  text_ += text;
  if (flushing_ == Flushing::every_line && text.ends_with('\n')) flush();
  return *this;
}

int TextOut::flush() {
  // Without a descriptor the text simply stays gathered.
  if (descriptor_ < 0) return 0;
  if (before_ != nullptr) before_->flush();
  if (failure_ == 0 && !text_.empty())
    failure_ =
        write_all(descriptor_, std::span(reinterpret_cast<const std::uint8_t*>(text_.data()), text_.size()));
  text_.clear();
  return failure_;
}

}  // namespace picshow::tool
