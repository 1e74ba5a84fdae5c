// Screenshots: the framebuffer as an 8-bit RGB PNG.
#include <ce/state_files.h>
#include <png.h>

#include <string>
#include <vector>

#include "ce/screen.h"
#include "gdi/framebuffer.h"

namespace ce::screen {

bool writePng(const std::filesystem::path& file, std::string& error) {
  std::vector<uint8_t> rgb;
  int w = 0;
  int h = 0;
  ce::gdi::readScreen([&](const ce::gdi::Surface& s) {
    w = s.width;
    h = s.height;
    rgb.resize(static_cast<size_t>(w) * h * 3);
    uint8_t* out = rgb.data();
    for (size_t i = 0, n = static_cast<size_t>(w) * h; i < n; ++i) {
      uint32_t p = s.pixels[i];
      *out++ = static_cast<uint8_t>(p >> 16);
      *out++ = static_cast<uint8_t>(p >> 8);
      *out++ = static_cast<uint8_t>(p);
    }
  });

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(w);
  image.height = static_cast<png_uint_32>(h);
  image.format = PNG_FORMAT_RGB;
  // Encoded in memory, then written as a run writes its files: libpng's own file writer
  // removes the file when a write fails, whatever it was (a device node, the last picture).
  // One pass into a buffer of the largest size a PNG of the image can take.
  std::string png(PNG_IMAGE_PNG_SIZE_MAX(image), '\0');
  png_alloc_size_t size = png.size();
  if (!png_image_write_to_memory(&image, png.data(), &size, 0, rgb.data(), w * 3, nullptr)) {
    error = image.message;  // the caller names the file
    png_image_free(&image);
    return false;
  }
  png.resize(size);
  return ce::files::writeOutputFile(file, png, error);
}

}  // namespace ce::screen
