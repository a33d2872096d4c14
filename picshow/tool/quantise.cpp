/*
 * Turns an RGBA image into a picture of palette indices. The choice of colours becomes a plan, the
 * image is laid over black, and libimagequant, opened on first use, finds a palette and maps the
 * pixels to it. For a palette chosen to suit the image, the quantiser's indices and colours are
 * taken as they come; for a fixed one, the indices are translated back to the given order. The
 * quantiser's objects are held by owning pointers, so an early return releases those made so far,
 * in reverse order.
 */
#include "picshow/tool/quantise.h"

#include <libimagequant.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "picshow/tool/opened_library.h"

namespace picshow::tool {

namespace {

constexpr const char* imagequant_library = PRANKS_IMAGEQUANT_LIBRARY;

// libimagequant is opened only when a picture is made: the other commands start without it and its
// OpenMP runtime, and the runtime can first be told to let its threads sleep between the quantiser's
// parallel loops instead of spinning, which it reads once, when it is loaded.
struct Quantiser {
  decltype(&liq_attr_create) attr_create;
  decltype(&liq_attr_destroy) attr_destroy;
  decltype(&liq_set_max_colors) set_max_colors;
  decltype(&liq_image_create_rgba) image_create_rgba;
  decltype(&liq_image_destroy) image_destroy;
  decltype(&liq_image_add_fixed_color) image_add_fixed_color;
  decltype(&liq_image_quantize) image_quantize;
  decltype(&liq_result_destroy) result_destroy;
  decltype(&liq_set_dithering_level) set_dithering_level;
  decltype(&liq_write_remapped_image) write_remapped_image;
  decltype(&liq_get_palette) get_palette;
};

const Quantiser* open_quantiser(std::string& error) {
  // The initialiser runs once, and the environment is set inside it, ahead of the open, because
  // the OpenMP runtime comes in with the library and would miss a later change.
  static const auto opened = [] {
    // A policy the user chose stands.
    setenv("OMP_WAIT_POLICY", "passive", 0);
    return OpenedLibrary<Quantiser>::open(imagequant_library, [](void* library, Quantiser& functions) {
      return find_function(library, "liq_attr_create", functions.attr_create) &&
             find_function(library, "liq_attr_destroy", functions.attr_destroy) &&
             find_function(library, "liq_set_max_colors", functions.set_max_colors) &&
             find_function(library, "liq_image_create_rgba", functions.image_create_rgba) &&
             find_function(library, "liq_image_destroy", functions.image_destroy) &&
             find_function(library, "liq_image_add_fixed_color", functions.image_add_fixed_color) &&
             find_function(library, "liq_image_quantize", functions.image_quantize) &&
             find_function(library, "liq_result_destroy", functions.result_destroy) &&
             find_function(library, "liq_set_dithering_level", functions.set_dithering_level) &&
             find_function(library, "liq_write_remapped_image", functions.write_remapped_image) &&
             find_function(library, "liq_get_palette", functions.get_palette);
    });
  }();
  return opened.get("the quantiser", error);
}

// The deleter is a plain function pointer, since the destroy functions are known only once the
// library is open. A unique_ptr doesn't call it on null, so a failed create needs no special care.
template <typename Resource>
using Owned = std::unique_ptr<Resource, void (*)(Resource*)>;

// What a colour choice means for the quantiser and the picture; planes_for and quantise both read
// it, so the two can't disagree about the planes.
struct Plan {
  std::uint16_t planes;
  int colours;
  bool fixed;  // the palette is given, not chosen for the image
};

Plan plan_for(ColourChoice choice) {
  switch (choice) {
    case ColourChoice::two:
      return {1, 2, true};
    case ColourChoice::standard:
      return {widest_planar_planes, 16, true};
    case ColourChoice::all_256:
      return {byte_per_pixel_planes, 256, false};
    // Leaves the switch for the return below it, so that the function returns a plan on every
    // path.
    case ColourChoice::sixteen:
      break;
  }
  return {widest_planar_planes, 16, false};
}

// The palette a fixed choice asks for, in the order of its pixel values.
std::array<std::uint8_t, palette_bytes> fixed_palette(ColourChoice choice) {
  if (choice == ColourChoice::standard) return standard_palette();
  // Pixel value 0 is black and 1 is white; the bytes after these six are zero.
  return {0, 0, 0, 0xFF, 0xFF, 0xFF};
}

}  // namespace

std::uint16_t planes_for(ColourChoice choice) {
  return plan_for(choice).planes;
}

std::optional<Picture> quantise(const RgbaImage& image, ColourChoice choice, std::string& error) {
  const Plan plan = plan_for(choice);
  // Over black, opaque: the picture has no transparency, and the screen behind it is black.
  std::vector<std::uint8_t> opaque(image.pixels.size());
  // Each component is scaled by its alpha and rounded to the nearest level by the added 127: 200
  // at alpha 128 gives (25600 + 127) / 255 = 100. Alpha 0 gives black, and alpha 255 leaves the
  // component as it was.
  for (std::size_t i = 0; i + 3 < image.pixels.size(); i += 4) {
    const unsigned alpha = image.pixels[i + 3];
    for (std::size_t c = 0; c < 3; ++c)
      opaque[i + c] = static_cast<std::uint8_t>((image.pixels[i + c] * alpha + 127) / 255);
    opaque[i + 3] = 0xFF;
  }
  const Quantiser* liq = open_quantiser(error);
  if (liq == nullptr) return std::nullopt;
  const Owned<liq_attr> attributes(liq->attr_create(), liq->attr_destroy);
  if (!attributes || liq->set_max_colors(attributes.get(), plan.colours) != LIQ_OK) {
    error = "cannot set up the quantiser";
    return std::nullopt;
  }
  // libimagequant keeps a pointer to the pixels instead of copying them, so `opaque` must outlive
  // this object; being declared earlier, it is destroyed later. The last argument, 0, asks for the
  // default gamma.
  const Owned<liq_image> liq_picture(
      liq->image_create_rgba(attributes.get(), opaque.data(), static_cast<int>(image.width),
                             static_cast<int>(image.height), 0),
      liq->image_destroy);
  if (!liq_picture) {
    error = "the quantiser refused the image";
    return std::nullopt;
  }
  // Made for every choice but used only when the plan is fixed; otherwise its contents mean
  // nothing.
  const auto given = fixed_palette(choice);
  // As many colours are fixed as set_max_colors allows, 2 or 16, which leaves the quantiser no
  // room for colours of its own.
  if (plan.fixed)
    for (int colour = 0; colour < plan.colours; ++colour)
      liq->image_add_fixed_color(liq_picture.get(), liq_color{given[colour * 3], given[colour * 3 + 1],
                                                              given[colour * 3 + 2], 0xFF});
  liq_result* quantised = nullptr;
  if (liq->image_quantize(liq_picture.get(), attributes.get(), &quantised) != LIQ_OK) {
    error = "the quantiser found no palette for the image";
    return std::nullopt;
  }
  const Owned<liq_result> result(quantised, liq->result_destroy);
  // Full dithering; it must be set before the remapping, which is the step that applies it.
  liq->set_dithering_level(result.get(), 1.0f);
  // The sides must fit 16 bits, or these casts would cut them short; read_png lets through at most
  // 65535 a side.
  Picture picture{.width = static_cast<std::uint16_t>(image.width),
                  .height = static_cast<std::uint16_t>(image.height),
                  .planes = plan.planes,
                  .palette = {},
                  .pixels = std::vector<std::uint8_t>(std::size_t{image.width} * image.height)};
  if (liq->write_remapped_image(result.get(), liq_picture.get(), picture.pixels.data(),
                                picture.pixels.size()) != LIQ_OK) {
    error = "the quantiser could not map the image to its palette";
    return std::nullopt;
  }
  // Asked for after the remapping, which may still adjust the palette. The result owns it, so it
  // is read before `result` goes.
  const liq_palette* palette = liq->get_palette(result.get());
  // The quantiser orders its palette as it likes; a fixed palette's colours keep their pixel values.
  std::array<std::uint8_t, 256> value_of{};
  for (unsigned entry = 0; entry < palette->count; ++entry) {
    const liq_color colour = palette->entries[entry];
    if (plan.fixed) {
      // The nearest given colour, since the quantiser's colour space may round a component.
      int best_distance = 1 << 30;
      for (int value = 0; value < plan.colours; ++value) {
        const int red = given[value * 3] - colour.r;
        const int green = given[value * 3 + 1] - colour.g;
        const int blue = given[value * 3 + 2] - colour.b;
        const int distance = red * red + green * green + blue * blue;
        if (distance < best_distance)
          best_distance = distance, value_of[entry] = static_cast<std::uint8_t>(value);
      }
    } else {
      // Entries past the quantiser's count stay zero, as the palette was initialised.
      picture.palette[entry * 3] = colour.r;
      picture.palette[entry * 3 + 1] = colour.g;
      picture.palette[entry * 3 + 2] = colour.b;
    }
  }
  if (plan.fixed) {
    picture.palette = given;
    // Pixels still hold the quantiser's entry numbers here; each is replaced by the pixel value of
    // its colour in the given palette, to match the palette just stored.
    for (std::uint8_t& pixel : picture.pixels) pixel = value_of[pixel];
  }
  return picture;
}

}  // namespace picshow::tool
