// Images read from resources: DIBs (as in BITMAP and RT_ICON resources) and PNG.
// Every size is checked against the data before a byte of pixels is read.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace ce::gdi {

struct DecodedImage {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> argb;  // 0xAARRGGBB, straight alpha, top row first
};

// Sides above this are refused: no resource image is that large.
constexpr int kMaxImageSide = 4096;

// A packed DIB: BITMAPINFOHEADER (or a larger header of that family), colour table, bits;
// 1, 4, 8, 24 or 32 bits per pixel, uncompressed, bottom-up or top-down. Opaque.
std::optional<DecodedImage> decodeDib(std::span<const uint8_t> dib);
// An icon's DIB: twice the image's height, the colour rows then the AND mask. Alpha comes
// from a 32-bit image's own alpha, or from the mask when that is all zero.
std::optional<DecodedImage> decodeIconDib(std::span<const uint8_t> dib);
// PNG data of any colour type.
std::optional<DecodedImage> decodePng(std::span<const uint8_t> png);
bool isPng(std::span<const uint8_t> data);

}  // namespace ce::gdi
