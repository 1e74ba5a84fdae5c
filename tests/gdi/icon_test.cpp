// Icons: 32-bit DIBs with alpha or mask, PNG images, alpha blending and scaling.
#include <png.h>

#include "ce/live_counts.h"
#include "dib_builder.h"
#include "gdi/gdi_internal.h"
#include "screen_probe.h"

namespace gdi_test {
namespace {

class Icons : public ScreenTest {
 protected:
  // Returns null for refused data; otherwise the calling test has to destroy the icon.
  static HICON load(const std::vector<uint8_t>& data) {
    return ce::gdi::createIconFromImage(data.data(), data.size());
  }
};

// 2 x 2: opaque red, transparent, half-transparent white, opaque blue.
const std::vector<uint32_t> kArgb = {0xFFFF0000, 0x00123456, 0x80FFFFFF, 0xFF0000FF};

// Blends white at alpha 0x80 over each channel, adding 127 to round to nearest. A channel of 16
// gives (32640 + 2032 + 127) / 255 = 136.
uint32_t halfWhiteOver(uint32_t under) {
  uint32_t out = 0;
  for (int s = 0; s <= 16; s += 8)
    out |= ((0xFFu * 0x80 + ((under >> s) & 0xFF) * (255 - 0x80) + 127) / 255) << s;
  return out;
}

TEST_F(Icons, AlphaOfA32BitImageBlends) {
  // The mask marks nothing transparent, so the untouched pixel at (11, 10) is due to its alpha of
  // 0 alone, whatever its colour bits say.
  HICON icon = load(makeIconDib(2, kArgb, {false, false, false, false}));
  ASSERT_NE(icon, nullptr);
  EXPECT_TRUE(DrawIcon(dc, 10, 10, icon));
  EXPECT_EQ(at(10, 10), 0xFF0000u);
  EXPECT_EQ(at(11, 10), kBackground);
  EXPECT_EQ(at(10, 11), halfWhiteOver(kBackground));
  EXPECT_EQ(at(11, 11), 0x0000FFu);
  EXPECT_TRUE(ce::gdi::destroyIcon(icon));
}

TEST_F(Icons, MaskGivesTransparencyWhenAlphaIsEmpty) {
  // The top byte is 0 in all four pixels, so the mask has to decide. Taken as alpha, those zeros
  // would make the whole icon invisible.
  std::vector<uint32_t> noAlpha = {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00FFFFFF};
  HICON icon = load(makeIconDib(2, noAlpha, {false, true, true, false}));
  ASSERT_NE(icon, nullptr);
  DrawIcon(dc, 0, 0, icon);
  EXPECT_TRUE(matches(RECT{0, 0, 3, 3}, [](int x, int y) {
    if (x == 0 && y == 0) return 0xFF0000u;
    if (x == 1 && y == 1) return 0xFFFFFFu;
    return kBackground;
  }));
  ce::gdi::destroyIcon(icon);
}

// Encodes 0xAARRGGBB pixels, which lie in memory as blue, green, red, alpha on a little-endian
// machine, hence the BGRA format.
std::vector<uint8_t> pngOf(int w, int h, const std::vector<uint32_t>& argb) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(w);
  image.height = static_cast<png_uint_32>(h);
  image.format = PNG_FORMAT_BGRA;
  png_alloc_size_t size = 0;
  // With no buffer libpng only reports the size needed; the second call writes the image and sets
  // the size really used.
  EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, argb.data(), 0, nullptr));
  std::vector<uint8_t> out(size);
  EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, argb.data(), 0, nullptr));
  out.resize(size);
  return out;
}

TEST_F(Icons, PngImages) {
  std::vector<uint8_t> png = pngOf(2, 2, kArgb);
  HICON icon = load(png);
  ASSERT_NE(icon, nullptr);
  DrawIcon(dc, 5, 5, icon);
  EXPECT_EQ(at(5, 5), 0xFF0000u);
  EXPECT_EQ(at(6, 5), kBackground);
  EXPECT_EQ(at(5, 6), halfWhiteOver(kBackground));
  EXPECT_EQ(at(6, 6), 0x0000FFu);
  ce::gdi::destroyIcon(icon);

  // PNG chunks carry a CRC over their contents, so altered bytes can be detected.
  png[png.size() / 2] ^= 0xFF;  // a damaged image is refused
  EXPECT_EQ(load(png), nullptr);
  // Twenty bytes end inside the first chunk: 8 of signature, 8 of chunk length and type, and only
  // the width.
  std::vector<uint8_t> cut(png.begin(), png.begin() + 20);
  EXPECT_EQ(load(cut), nullptr);
}

TEST_F(Icons, ScaledUpAndDown) {
  std::vector<uint32_t> red(16 * 16, 0xFFFF0000);
  HICON icon = load(makeIconDib(16, red, std::vector<bool>(256, false)));
  EXPECT_TRUE(ce::gdi::drawIconScaled(dc, icon, 100, 100, 32));
  EXPECT_EQ(boundsOf(0xFF0000).left, 100);
  EXPECT_EQ(boundsOf(0xFF0000).right, 132);
  EXPECT_EQ(pixelsOf(0xFF0000).size(), 32u * 32u);
  // Without this the 32 x 32 icon would still be counted below.
  clear(kBackground);
  // 16 is no multiple of 5, so source pixels are shared between targets; uniform opaque red must
  // still come out pure.
  EXPECT_TRUE(ce::gdi::drawIconScaled(dc, icon, 0, 0, 5));
  EXPECT_EQ(pixelsOf(0xFF0000).size(), 25u);
  EXPECT_FALSE(ce::gdi::drawIconScaled(dc, icon, 0, 0, 0));
  ce::gdi::destroyIcon(icon);
}

TEST_F(Icons, ScalingDownAveragesByAlpha) {
  // Half opaque green, half fully transparent red: the average is green, half covered.
  std::vector<uint32_t> argb = {0xFF00FF00, 0x00FF0000, 0x00FF0000, 0xFF00FF00};
  HICON icon = load(makeIconDib(2, argb, {false, false, false, false}));
  // Over black the pixel shows colour times coverage: two of four pixels are opaque, so green is
  // 255 / 2, rounded to 0x80. Averaging the colours without their alpha would let red in.
  clear(0x000000);
  ce::gdi::drawIconScaled(dc, icon, 0, 0, 1);
  EXPECT_EQ(at(0, 0), 0x008000u);
  ce::gdi::destroyIcon(icon);
}

TEST_F(Icons, CountedAndDestroyedOnce) {
  const int64_t before = ce::live::count("gdi-objects");
  HICON icon = load(makeIconDib(2, kArgb, {false, false, false, false}));
  EXPECT_EQ(ce::live::count("gdi-objects"), before + 1);
  EXPECT_TRUE(ce::gdi::destroyIcon(icon));
  // The second call fails and must not lower the count again, which the check against `before`
  // confirms.
  EXPECT_FALSE(ce::gdi::destroyIcon(icon));
  EXPECT_FALSE(DrawIcon(dc, 0, 0, icon));
  EXPECT_EQ(ce::live::count("gdi-objects"), before);

  HICON other = load(makeIconDib(2, kArgb, {false, false, false, false}));
  EXPECT_TRUE(DeleteObject(other));  // the other way an icon goes
  EXPECT_EQ(ce::live::count("gdi-objects"), before);
  HPEN pen = CreatePen(PS_SOLID, 1, 0);
  EXPECT_FALSE(ce::gdi::destroyIcon(reinterpret_cast<HICON>(pen)));  // icons only
  DeleteObject(pen);
}

TEST_F(Icons, MalformedDataIsRefused) {
  const std::vector<uint8_t> good = makeIconDib(2, kArgb, {false, false, false, false});
  std::vector<uint8_t> odd = good;
  // Overwrites the low byte of the height, which was 4 for image and mask together.
  odd[8] = 1;  // a height of 1 cannot hold image and mask
  EXPECT_EQ(load(odd), nullptr);
  // Keeps the header and the four 4-byte pixels but drops the mask, while the header still
  // announces the doubled height.
  std::vector<uint8_t> noMask(good.begin(), good.begin() + 40 + 16);
  HICON maskless = load(noMask);
  EXPECT_NE(maskless, nullptr);  // 32 bits with alpha need no mask
  ce::gdi::destroyIcon(maskless);
  std::vector<uint32_t> noAlpha(4, 0x00FFFFFF);
  std::vector<uint8_t> flat = makeIconDib(2, noAlpha, {false, false, false, false});
  // The same cut, but here every alpha is 0, so nothing is left to say which pixels are visible.
  flat.resize(40 + 16);
  EXPECT_EQ(load(flat), nullptr);  // nor alpha nor mask
  EXPECT_EQ(load({1, 2, 3}), nullptr);
  EXPECT_EQ(ce::gdi::createIconFromImage(nullptr, 10), nullptr);
}

}  // namespace
}  // namespace gdi_test
