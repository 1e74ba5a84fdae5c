/*
 * Turns a packed DIB into 32-bit pixels, top row first. Both decoders start with readLayout, which
 * checks header, palette and colour rows against the length of the data; colourImage and pixelAt
 * rely on that and do no bounds checks on the data themselves. decodeDib then makes every pixel
 * opaque, while decodeIconDib takes alpha from the image or from the mask behind the colour rows.
 * Data that fails a check gives nullopt.
 */
#include <array>
#include <cstring>

#include "gdi/decoded_image.h"

namespace ce::gdi {
namespace {

constexpr uint32_t kHeaderSize = 40;  // BITMAPINFOHEADER
constexpr uint32_t kBiRgb = 0;

uint32_t u32(std::span<const uint8_t> d, size_t at) {
  return uint32_t{d[at]} | uint32_t{d[at + 1]} << 8 | uint32_t{d[at + 2]} << 16 |
         uint32_t{d[at + 3]} << 24;
}
uint16_t u16(std::span<const uint8_t> d, size_t at) {
  return static_cast<uint16_t>(d[at] | d[at + 1] << 8);
}

struct Layout {
  int width = 0;
  int rows = 0;  // of the colour image
  bool topDown = false;
  int bits = 0;
  std::vector<uint32_t> palette;  // 0xFFRRGGBB
  size_t pixelsAt = 0;
  size_t stride = 0;
};

// Reads and checks the header and colour table; an icon's biHeight counts its mask too.
std::optional<Layout> readLayout(std::span<const uint8_t> d, bool icon) {
  if (d.size() < kHeaderSize) return std::nullopt;
  const uint32_t headerSize = u32(d, 0);
  // A longer header is accepted, but only fields in its first 40 bytes are read; the colour table
  // starts at headerSize.
  if (headerSize < kHeaderSize || headerSize > d.size()) return std::nullopt;
  const int32_t width = static_cast<int32_t>(u32(d, 4));
  const int32_t height = static_cast<int32_t>(u32(d, 8));
  const uint16_t planes = u16(d, 12);
  const uint16_t bits = u16(d, 14);
  const uint32_t compression = u32(d, 16);
  const uint32_t coloursUsed = u32(d, 32);
  if (planes != 1 || compression != kBiRgb) return std::nullopt;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return std::nullopt;
  // These bounds keep the later arithmetic small and rule out INT32_MIN before the height is
  // negated. Twice the side passes here because an icon's height counts two images.
  if (width < 1 || width > kMaxImageSide || height == 0 || height < -kMaxImageSide ||
      height > 2 * kMaxImageSide)
    return std::nullopt;
  Layout l;
  l.width = width;
  l.bits = bits;
  if (icon) {
    if (height < 2) return std::nullopt;  // icons are bottom-up with their mask
    l.rows = height / 2;
  } else {
    l.rows = height < 0 ? -height : height;
    l.topDown = height < 0;
    if (l.rows > kMaxImageSide) return std::nullopt;
  }
  // At 8 bits or fewer a count of 0 means a full table, 16 entries at 4 bits. At 24 or 32 bits a
  // table may still be present and is stepped over, not read.
  const uint64_t maxColours = bits <= 8 ? (1u << bits) : 256;
  const uint64_t colours = bits <= 8 && coloursUsed == 0 ? maxColours : coloursUsed;
  if (colours > maxColours) return std::nullopt;
  const uint64_t tableEnd = uint64_t{headerSize} + colours * 4;
  if (tableEnd > d.size()) return std::nullopt;
  if (bits <= 8)
    for (uint64_t i = 0; i < colours; ++i) {
      const size_t at = headerSize + i * 4;  // RGBQUAD: blue, green, red, reserved
      l.palette.push_back(0xFF000000u | uint32_t{d[at + 2]} << 16 | uint32_t{d[at + 1]} << 8 |
                          d[at]);
    }
  l.pixelsAt = static_cast<size_t>(tableEnd);
  // Rows are padded to 4 bytes: 5 pixels at 24 bits are 120 bits, and (120 + 31) / 32 * 4 = 16
  // bytes.
  l.stride = (static_cast<size_t>(width) * bits + 31) / 32 * 4;
  if (l.pixelsAt + l.stride * l.rows > d.size()) return std::nullopt;
  return l;
}

uint32_t pixelAt(std::span<const uint8_t> row, int x, const Layout& l) {
  switch (l.bits) {
    case 32:
      return u32(row, static_cast<size_t>(x) * 4);
    case 24: {
      const size_t at = static_cast<size_t>(x) * 3;
      return 0xFF000000u | uint32_t{row[at + 2]} << 16 | uint32_t{row[at + 1]} << 8 | row[at];
    }
    default: {
      const int perByte = 8 / l.bits;
      const uint8_t byte = row[static_cast<size_t>(x / perByte)];
      // The leftmost pixel sits in the highest bits: at 4 bits, x = 2 gives byte 1 with shift 4,
      // and x = 3 the same byte with shift 0.
      const int shift = 8 - l.bits * (x % perByte + 1);
      const uint32_t index = (byte >> shift) & ((1u << l.bits) - 1);
      // An index past the end of a short palette comes out as opaque black.
      return index < l.palette.size() ? l.palette[index] : 0xFF000000u;
    }
  }
}

DecodedImage colourImage(std::span<const uint8_t> d, const Layout& l) {
  DecodedImage image{l.width, l.rows, std::vector<uint32_t>(static_cast<size_t>(l.width) * l.rows)};
  for (int y = 0; y < l.rows; ++y) {
    const int stored = l.topDown ? y : l.rows - 1 - y;
    auto row = d.subspan(l.pixelsAt + l.stride * stored, l.stride);
    for (int x = 0; x < l.width; ++x)
      image.argb[static_cast<size_t>(y) * l.width + x] = pixelAt(row, x, l);
  }
  return image;
}

}  // namespace

std::optional<DecodedImage> decodeDib(std::span<const uint8_t> dib) {
  auto layout = readLayout(dib, false);
  if (!layout) return std::nullopt;
  DecodedImage image = colourImage(dib, *layout);
  // pixelAt passes on the fourth byte of a 32-bit pixel as stored, so it is overwritten here.
  for (uint32_t& p : image.argb) p |= 0xFF000000u;
  return image;
}

std::optional<DecodedImage> decodeIconDib(std::span<const uint8_t> dib) {
  auto layout = readLayout(dib, true);
  if (!layout) return std::nullopt;
  const Layout& l = *layout;
  DecodedImage image = colourImage(dib, l);
  bool ownAlpha = false;
  // One nonzero alpha byte is enough for the image's own alpha to count; the mask is then neither
  // required nor applied.
  if (l.bits == 32)
    for (uint32_t p : image.argb) ownAlpha = ownAlpha || (p >> 24) != 0;
  const size_t maskAt = l.pixelsAt + l.stride * l.rows;
  const size_t maskStride = (static_cast<size_t>(l.width) + 31) / 32 * 4;
  const bool hasMask = maskAt + maskStride * l.rows <= dib.size();
  if (ownAlpha) return image;
  if (!hasMask) return std::nullopt;
  for (int y = 0; y < l.rows; ++y) {
    const size_t row = maskAt + maskStride * (l.rows - 1 - y);
    for (int x = 0; x < l.width; ++x) {
      // One bit per pixel, leftmost highest: x = 10 is bit 5 of byte 1. A set bit means
      // transparent.
      const bool transparent = (dib[row + x / 8] >> (7 - x % 8)) & 1;
      uint32_t& p = image.argb[static_cast<size_t>(y) * l.width + x];
      p = (p & 0xFFFFFFu) | (transparent ? 0 : 0xFF000000u);
    }
  }
  return image;
}

}  // namespace ce::gdi
