/*
 * Assembles bitmap images in memory by appending bytes to one vector, so the order of the calls is
 * the layout of the data. makeDib writes header, palette and padded pixel rows. makeIconDib starts
 * from its 32-bit result, corrects the height in place and appends the mask.
 */
#include "dib_builder.h"

#include <cstdlib>

namespace gdi_test {
namespace {

// Least significant byte first: 0x00FF8040 becomes 40 80 FF 00.
void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

// The fields add up to the 40 bytes that the first one states. A negative height is stored as its
// two's complement bit pattern.
void header(std::vector<uint8_t>& out, int width, int height, int bits, uint32_t used) {
  put32(out, 40);
  put32(out, static_cast<uint32_t>(width));
  put32(out, static_cast<uint32_t>(height));
  put16(out, 1);
  put16(out, static_cast<uint16_t>(bits));
  for (uint32_t v : {0u, 0u, 0u, 0u, used, 0u}) put32(out, v);
}

// Two 24-bit pixels take 6 bytes and are padded to 8.
void pad(std::vector<uint8_t>& out, size_t rowStart) {
  while ((out.size() - rowStart) % 4) out.push_back(0);
}

}  // namespace

// `rows` must hold width times |height| entries, as nothing here checks its size.
std::vector<uint8_t> makeDib(const DibFormat& format, const std::vector<uint32_t>& rows) {
  std::vector<uint8_t> out;
  header(out, format.width, format.height, format.bits, format.coloursUsed);
  for (uint32_t c : format.palette) put32(out, c);  // RGBQUAD: blue, green, red, 0
  const int h = std::abs(format.height);
  for (int stored = 0; stored < h; ++stored) {
    const int y = format.height < 0 ? stored : h - 1 - stored;  // bottom-up by default
    const size_t start = out.size();
    if (format.bits >= 24) {
      for (int x = 0; x < format.width; ++x) {
        uint32_t p = rows[static_cast<size_t>(y) * format.width + x];
        if (format.bits == 32)
          put32(out, p);
        else
          for (int i = 0; i < 3; ++i) out.push_back(static_cast<uint8_t>(p >> (8 * i)));
      }
    } else {
      int bitPos = 0;
      uint8_t byte = 0;
      for (int x = 0; x < format.width; ++x) {
        // The leftmost pixel takes the highest bits: at 4 bits, indices 1 and 2 give 0x12. An
        // index must fit in its bits, or it would spill into its neighbour.
        byte |= static_cast<uint8_t>(rows[static_cast<size_t>(y) * format.width + x]
                                     << (8 - format.bits - bitPos));
        bitPos += format.bits;
        if (bitPos == 8) {
          out.push_back(byte);
          byte = 0;
          bitPos = 0;
        }
      }
      // A row may end within a byte: three 4-bit pixels leave the third in the high half of a
      // second byte.
      if (bitPos) out.push_back(byte);
    }
    pad(out, start);
  }
  return out;
}

std::vector<uint8_t> makeIconDib(int size, const std::vector<uint32_t>& argb,
                                 const std::vector<bool>& transparent) {
  std::vector<uint8_t> out = makeDib(DibFormat{size, size, 32, {}, 0}, argb);
  // The header gives the height of image and mask together.
  const uint32_t doubled = static_cast<uint32_t>(2 * size);
  // Bytes 8 to 11 hold the height, after the size and width fields.
  for (int i = 0; i < 4; ++i) out[8 + i] = static_cast<uint8_t>(doubled >> (8 * i));
  for (int stored = 0; stored < size; ++stored) {
    const int y = size - 1 - stored;
    const size_t start = out.size();
    for (int x = 0; x < size; x += 8) {
      uint8_t byte = 0;
      // Bit 7 is the leftmost pixel; bits past the image's width stay 0.
      for (int b = 0; b < 8 && x + b < size; ++b)
        if (transparent[static_cast<size_t>(y) * size + x + b]) byte |= 0x80 >> b;
      out.push_back(byte);
    }
    pad(out, start);
  }
  return out;
}

}  // namespace gdi_test
