#include "image_files.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>

namespace art {
namespace {

class Bytes {
 public:
  void u8(unsigned v) { data.push_back(static_cast<char>(v & 0xFF)); }
  void u16(unsigned v) {
    u8(v);
    u8(v >> 8);
  }
  void u32(uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  }
  std::string data;
};

unsigned channel(float v) {
  return static_cast<unsigned>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
}

// BITMAPINFOHEADER; icons give twice the height (colour rows, then the mask rows).
void infoHeader(Bytes& out, const Canvas& canvas, int heightFactor, int bits, uint32_t imageBytes) {
  out.u32(40);
  out.u32(static_cast<uint32_t>(canvas.width()));
  out.u32(static_cast<uint32_t>(canvas.height() * heightFactor));
  out.u16(1);
  out.u16(static_cast<unsigned>(bits));
  out.u32(0);  // BI_RGB
  out.u32(imageBytes);
  out.u32(2835);  // 72 dpi
  out.u32(2835);
  out.u32(0);
  out.u32(0);
}

bool writeFile(const std::string& file, const std::string& data) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
  return static_cast<bool>(out.flush());
}

std::string iconImage(const Canvas& canvas) {
  int w = canvas.width(), h = canvas.height();
  uint32_t maskStride = static_cast<uint32_t>((w + 31) / 32 * 4);
  Bytes out;
  infoHeader(out, canvas, 2, 32, static_cast<uint32_t>(w * h * 4) + maskStride * h);
  for (int y = h - 1; y >= 0; --y) {
    for (int x = 0; x < w; ++x) {
      Color c = canvas.at(x, y);
      out.u8(channel(c.b));
      out.u8(channel(c.g));
      out.u8(channel(c.r));
      out.u8(channel(c.a));
    }
  }
  // AND mask: a set bit marks a fully transparent pixel.
  for (int y = h - 1; y >= 0; --y) {
    std::string row(maskStride, '\0');
    for (int x = 0; x < w; ++x)
      if (channel(canvas.at(x, y).a) == 0)
        row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
    out.data += row;
  }
  return out.data;
}

}  // namespace

bool writeBmp24(const std::string& file, const Canvas& canvas) {
  int w = canvas.width(), h = canvas.height();
  uint32_t stride = static_cast<uint32_t>((w * 3 + 3) / 4 * 4);
  uint32_t imageBytes = stride * static_cast<uint32_t>(h);
  Bytes out;
  out.u8('B');
  out.u8('M');
  out.u32(14 + 40 + imageBytes);
  out.u32(0);
  out.u32(14 + 40);
  infoHeader(out, canvas, 1, 24, imageBytes);
  for (int y = h - 1; y >= 0; --y) {
    for (int x = 0; x < w; ++x) {
      Color c = canvas.at(x, y);
      out.u8(channel(c.b * c.a));
      out.u8(channel(c.g * c.a));
      out.u8(channel(c.r * c.a));
    }
    for (uint32_t pad = static_cast<uint32_t>(w * 3); pad < stride; ++pad) out.u8(0);
  }
  return writeFile(file, out.data);
}

bool writeIco32(const std::string& file, const std::vector<Canvas>& images) {
  Bytes out;
  out.u16(0);
  out.u16(1);  // icon
  out.u16(static_cast<unsigned>(images.size()));
  std::vector<std::string> bodies;
  for (const Canvas& image : images) bodies.push_back(iconImage(image));
  uint32_t offset = static_cast<uint32_t>(6 + 16 * images.size());
  for (size_t i = 0; i < images.size(); ++i) {
    out.u8(static_cast<unsigned>(images[i].width()));
    out.u8(static_cast<unsigned>(images[i].height()));
    out.u8(0);  // no palette
    out.u8(0);
    out.u16(1);   // planes
    out.u16(32);  // bits per pixel
    out.u32(static_cast<uint32_t>(bodies[i].size()));
    out.u32(offset);
    offset += static_cast<uint32_t>(bodies[i].size());
  }
  for (const std::string& body : bodies) out.data += body;
  return writeFile(file, out.data);
}

}  // namespace art
