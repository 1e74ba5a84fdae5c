/*
 * Decodes a PNG held in memory with libpng's simplified API, reading the header first and the
 * pixels only once the size is accepted.
 */
#include <png.h>

#include <cstring>

#include "gdi/decoded_image.h"

namespace ce::gdi {

bool isPng(std::span<const uint8_t> data) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  return data.size() >= sizeof kSignature && std::memcmp(data.data(), kSignature, 8) == 0;
}

std::optional<DecodedImage> decodePng(std::span<const uint8_t> png) {
  if (!isPng(png)) return std::nullopt;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return std::nullopt;
  // Checked before the buffer is sized, so a tiny file claiming enormous sides cannot cause a huge
  // allocation. Leaving early means freeing libpng's read state here.
  if (image.width < 1 || image.height < 1 || image.width > kMaxImageSide ||
      image.height > kMaxImageSide) {
    png_image_free(&image);
    return std::nullopt;
  }
  image.format = PNG_FORMAT_BGRA;  // little-endian 0xAARRGGBB words
  DecodedImage out{static_cast<int>(image.width), static_cast<int>(image.height), {}};
  out.argb.resize(static_cast<size_t>(out.width) * out.height);
  // A row stride of 0 means tightly packed rows, matching the width x height buffer.
  if (!png_image_finish_read(&image, nullptr, out.argb.data(), 0, nullptr)) {
    png_image_free(&image);
    return std::nullopt;
  }
  return out;
}

}  // namespace ce::gdi
