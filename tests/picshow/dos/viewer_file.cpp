/*
 * Makes files for the viewer's tests out of the picture writer's output, with image offsets
 * counted from the end of the executable header.
 */
#include "tests/picshow/dos/viewer_file.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "picshow/dos_viewer/dos_viewer.h"
#include "picshow/format/picture_file.h"

namespace picshow::dos {

std::vector<std::uint8_t> viewer_file(const Picture& picture, bool packed) {
  std::string error;
  auto file = write_picture_file(picture, dos_viewer(), error, {.packed = packed});
  if (!file) throw std::runtime_error(error);
  const auto viewer = dos_viewer();
  // Two copies leave a gap from picture_header_offset to viewer_offset, where the picture's header
  // and palette stay as the writer made them.
  const auto image = file->begin() + executable_header_bytes;
  std::copy_n(viewer.begin(), picture_header_offset, image);
  std::copy(viewer.begin() + viewer_offset, viewer.end(), image + viewer_offset);
  return *file;
}

std::vector<std::uint8_t> with_data(std::vector<std::uint8_t> file, const std::vector<std::uint8_t>& data) {
  // This drops the old data, or fills with zeros up to the data's place if the file is shorter.
  // The executable header comes last because it depends on the final size.
  file.resize(executable_header_bytes + viewer_data_offset);
  file.insert(file.end(), data.begin(), data.end());
  const auto header = executable_header(file.size());
  std::copy(header.begin(), header.end(), file.begin());
  return file;
}

void put_header_word(std::vector<std::uint8_t>& file, std::size_t image_offset, std::uint16_t value) {
  file[executable_header_bytes + image_offset] = static_cast<std::uint8_t>(value);
  file[executable_header_bytes + image_offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

}  // namespace picshow::dos
