// Bitmaps from DIBs: decoding pixel-exact, refusing malformed data, drawing and BitBlt.
#include "ce/live_counts.h"
#include "dib_builder.h"
#include "gdi/gdi_internal.h"
#include "screen_probe.h"

namespace gdi_test {
namespace {

// 3 x 2, so that 24-bit rows need padding.
const std::vector<uint32_t> kPixels = {0xFF0000, 0x00FF00, 0x0000FF,   // top row
                                       0x123456, 0xFFFFFF, 0x000001};  // bottom row

class Bitmaps : public ScreenTest {
 protected:
  HBITMAP load(const std::vector<uint8_t>& dib) {
    return ce::gdi::createBitmapFromDib(dib.data(), dib.size());
  }
  ::testing::AssertionResult drawnAt(int x, int y) {
    // The area checked is one pixel larger than the bitmap on each side, so drawing outside it
    // fails too. For (10, 20) it covers columns 9 to 13 and rows 19 to 22, as the right and bottom
    // edges are exclusive.
    return matches(RECT{x - 1, y - 1, x + 4, y + 3}, [&](int px, int py) {
      if (px < x || px >= x + 3 || py < y || py >= y + 2) return kBackground;
      // Rows are stored top first: the bottom right pixel has index 1 * 3 + 2 = 5, which is
      // 0x000001.
      return kPixels[static_cast<size_t>(py - y) * 3 + (px - x)];
    });
  }
};

// A negative height marks a DIB stored top row first, a positive one bottom row first. Both are
// built from the same pixels and must draw the same picture.
struct Layout {
  int height;  // 2 or -2
  int bits;
};

class DibLayouts : public Bitmaps, public ::testing::WithParamInterface<Layout> {};

TEST_P(DibLayouts, DrawsPixelExact) {
  const Layout l = GetParam();
  std::vector<uint32_t> stored = kPixels;
  if (l.bits == 32)
    for (uint32_t& p : stored) p |= 0x7F000000;  // alpha of a plain bitmap is not used
  HBITMAP bitmap = load(makeDib(DibFormat{3, l.height, l.bits, {}, 0}, stored));
  ASSERT_NE(bitmap, nullptr);
  BITMAP info{};
  EXPECT_EQ(GetObjectW(bitmap, sizeof info, &info), static_cast<int>(sizeof info));
  EXPECT_EQ(info.bmWidth, 3);
  // The height is reported as 2 for the top-down layouts too; the sign only tells the row order.
  EXPECT_EQ(info.bmHeight, 2);
  EXPECT_TRUE(ce::gdi::drawBitmap(dc, bitmap, 10, 20, 3, 2));
  EXPECT_TRUE(drawnAt(10, 20));
  EXPECT_TRUE(DeleteObject(bitmap));
}

INSTANTIATE_TEST_SUITE_P(Gdi, DibLayouts,
                         ::testing::Values(Layout{2, 24}, Layout{-2, 24}, Layout{2, 32},
                                           Layout{-2, 32}),
                         [](const auto& info) {
                           return (info.param.height < 0 ? "TopDown" : "BottomUp") +
                                  std::to_string(info.param.bits);
                         });

TEST_F(Bitmaps, PalettisedDibs) {
  // A checkerboard, so neighbouring pixels differ and a mistake in unpacking bits or nibbles
  // shows. A row takes 3 bits, 12 bits or 3 bytes, each padded to 4 bytes.
  const std::vector<uint32_t> indices = {1, 0, 1, 0, 1, 0};
  for (int bits : {1, 4, 8}) {
    HBITMAP bitmap = load(makeDib(DibFormat{3, 2, bits, {0x00FF00, 0xFF00FF}, 2}, indices));
    ASSERT_NE(bitmap, nullptr) << bits;
    clear(kBackground);
    ce::gdi::drawBitmap(dc, bitmap, 0, 0, 3, 2);
    EXPECT_TRUE(matches(RECT{0, 0, 3, 2}, [&](int x, int y) {
      return indices[static_cast<size_t>(y) * 3 + x] ? 0xFF00FFu : 0x00FF00u;
    })) << bits;
    DeleteObject(bitmap);
  }
}

TEST_F(Bitmaps, StretchedToTwiceTheSize) {
  HBITMAP bitmap = load(makeDib(DibFormat{3, 2, 24, {}, 0}, kPixels));
  ce::gdi::drawBitmap(dc, bitmap, 0, 0, 6, 4);
  EXPECT_TRUE(matches(RECT{0, 0, 7, 5}, [&](int x, int y) {
    if (x >= 6 || y >= 4) return kBackground;
    // Halving maps each source pixel to a 2 x 2 block: target (5, 3) reads source (2, 1), index 5.
    // The seventh column and fifth row must stay background.
    return kPixels[static_cast<size_t>(y / 2) * 3 + x / 2];
  }));
  // A target of zero width draws nothing and is reported as a failure.
  EXPECT_FALSE(ce::gdi::drawBitmap(dc, bitmap, 0, 0, 0, 4));
  DeleteObject(bitmap);
}

TEST_F(Bitmaps, EveryTruncationIsRefused) {
  const std::vector<uint8_t> dib = makeDib(DibFormat{3, 2, 24, {}, 0}, kPixels);
  // Cuts at every length, from no data through the header and into the rows. The last bytes are
  // row padding (9 bytes of pixels in a 12-byte row), so even a DIB lacking only padding is
  // refused.
  for (size_t n = 0; n < dib.size(); ++n) {
    // A copy of exactly n bytes: reading past it would be reading past the data.
    std::vector<uint8_t> cut(dib.begin(), dib.begin() + static_cast<long>(n));
    EXPECT_EQ(ce::gdi::createBitmapFromDib(cut.data(), cut.size()), nullptr) << n;
  }
  EXPECT_EQ(ce::gdi::createBitmapFromDib(nullptr, 100), nullptr);
}

// Bytes written over a valid DIB at an offset into its header. The length stays the same, so the
// refusal must come from the changed field.
struct Corruption {
  const char* what;
  size_t offset;
  std::vector<uint8_t> bytes;
};

class MalformedDib : public Bitmaps, public ::testing::WithParamInterface<Corruption> {};

TEST_P(MalformedDib, IsRefused) {
  // 8 bits per pixel with two colours: 40 bytes of header, 8 of colour table and two 4-byte rows,
  // 56 in all.
  std::vector<uint8_t> dib = makeDib(DibFormat{3, 2, 8, {0, 0xFFFFFF}, 2}, {0, 1, 0, 1, 0, 1});
  const Corruption& c = GetParam();
  std::copy(c.bytes.begin(), c.bytes.end(), dib.begin() + static_cast<long>(c.offset));
  EXPECT_EQ(load(dib), nullptr) << c.what;
}

// The fields are little-endian: {0, 0, 0, 0x80} is the height -2147483648, whose positive value
// does not fit in 32 bits, and 0xFF colours would need a table of 1020 bytes.
INSTANTIATE_TEST_SUITE_P(
    Gdi, MalformedDib,
    ::testing::Values(Corruption{"header size too small", 0, {12, 0, 0, 0}},
                      Corruption{"header larger than the data", 0, {0, 1, 0, 0}},
                      Corruption{"zero width", 4, {0, 0, 0, 0}},
                      Corruption{"negative width", 4, {0xFF, 0xFF, 0xFF, 0xFF}},
                      Corruption{"huge width", 4, {0, 0, 0, 0x10}},
                      Corruption{"zero height", 8, {0, 0, 0, 0}},
                      Corruption{"most negative height", 8, {0, 0, 0, 0x80}},
                      Corruption{"two planes", 12, {2, 0}}, Corruption{"16 bits", 14, {16, 0}},
                      Corruption{"compressed", 16, {1, 0, 0, 0}},
                      Corruption{"more colours than the depth has", 32, {0, 1, 0, 0}},
                      Corruption{"colour table past the end", 32, {0xFF, 0, 0, 0}}),
    [](const auto& info) { return testName(info.param.what); });

TEST_F(Bitmaps, MemoryDcAndBitBlt) {
  // Compared again at the end, so each bitmap and DC made in between has to be released, including
  // the DC whose selection failed.
  const int64_t objects = ce::live::count("gdi-objects");
  HBITMAP bitmap = load(makeDib(DibFormat{3, 2, 24, {}, 0}, kPixels));
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ original = SelectObject(memory, bitmap);
  ASSERT_NE(original, nullptr);
  EXPECT_FALSE(DeleteObject(bitmap));  // selected
  HDC other = CreateCompatibleDC(dc);
  EXPECT_EQ(SelectObject(other, bitmap), nullptr);  // one memory DC at a time
  DeleteDC(other);
  // Also checks the channel order: the pixel 0x000001 has its 1 in blue, which a COLORREF keeps in
  // its third byte.
  EXPECT_EQ(GetPixel(memory, 2, 1), RGB(0, 0, 1));
  // Column 3 is the first one past the bitmap's width.
  EXPECT_EQ(GetPixel(memory, 3, 0), CLR_INVALID);

  EXPECT_TRUE(BitBlt(dc, 100, 50, 3, 2, memory, 0, 0, SRCCOPY));
  EXPECT_TRUE(drawnAt(100, 50));
  EXPECT_FALSE(BitBlt(dc, 0, 0, 3, 2, memory, 0, 0, 0x00EE0086));  // only SRCCOPY
  // Asking for more than the source has copies what there is.
  clear(kBackground);
  // The source starts one pixel before the bitmap, so its pixel (0, 0) lands on (201, 201). The
  // rest of the 50 x 50 target must keep the background.
  EXPECT_TRUE(BitBlt(dc, 200, 200, 50, 50, memory, -1, -1, SRCCOPY));
  EXPECT_TRUE(drawnAt(201, 201));

  // And back: the screen into the bitmap.
  SetPixel(dc, 0, 0, RGB(9, 8, 7));
  EXPECT_TRUE(BitBlt(memory, 0, 0, 1, 1, dc, 0, 0, SRCCOPY));
  EXPECT_EQ(GetPixel(memory, 0, 0), RGB(9, 8, 7));

  // Selecting the original back returns the bitmap and releases it; while still selected it could
  // not be deleted, as checked above.
  EXPECT_EQ(SelectObject(memory, original), bitmap);
  EXPECT_TRUE(DeleteDC(memory));
  EXPECT_TRUE(DeleteObject(bitmap));
  EXPECT_EQ(ce::live::count("gdi-objects"), objects);
}

TEST_F(Bitmaps, DrawingIntoAMemoryBitmap) {
  HBITMAP bitmap = load(makeDib(DibFormat{3, 2, 24, {}, 0}, kPixels));
  HDC memory = CreateCompatibleDC(nullptr);
  HGDIOBJ original = SelectObject(memory, bitmap);
  HBRUSH brush = CreateSolidBrush(RGB(0, 0, 0));
  // Reaches past the bitmap on all sides, so the fill has to be clipped to its 3 x 2 pixels.
  RECT all{-10, -10, 10, 10};
  FillRect(memory, &all, brush);
  DeleteObject(brush);
  ce::gdi::drawBitmap(dc, bitmap, 0, 0, 3, 2);
  // None of the source pixels is plain 0, so the six black ones can only come from the fill.
  EXPECT_EQ(pixelsOf(0).size(), 6u);  // the bitmap, and only it, turned black
  SelectObject(memory, original);
  DeleteDC(memory);
  DeleteObject(bitmap);
}

// A scene drawn into a screen-sized bitmap and copied up looks exactly like the same
// scene drawn straight onto the screen.
TEST_F(Bitmaps, MemoryDrawingMatchesScreenDrawing) {
  // Takes the target as a parameter, so the same calls run on the screen and on the memory DC.
  auto scene = [](HDC target) {
    withPenAndBrush(target, 2, RGB(255, 255, 255), RGB(255, 255, 0), [&] {
      Ellipse(target, 100, 100, 130, 130);
      Rectangle(target, 300, 200, 340, 260);
      MoveToEx(target, 0, 23, nullptr);
      LineTo(target, 640, 23);
    });
    SetBkMode(target, TRANSPARENT);
    ExtTextOutW(target, 200, 400, 0, nullptr, u"Canel", 5, nullptr);
  };
  scene(dc);
  const uint64_t direct = screenHash();

  // The bitmap must start in the colour the screen had before the scene, or the pixels the scene
  // leaves alone would change the hash.
  std::vector<uint32_t> blank(640 * 480, 0x102030);
  HBITMAP bitmap = load(makeDib(DibFormat{640, -480, 32, {}, 0}, blank));
  ASSERT_NE(bitmap, nullptr);
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ original = SelectObject(memory, bitmap);
  scene(memory);
  // Wipes the first scene after its hash was taken, so a match can only come from the copied
  // pixels.
  clear(0);
  BitBlt(dc, 0, 0, 640, 480, memory, 0, 0, SRCCOPY);
  EXPECT_EQ(screenHash(), direct);
  SelectObject(memory, original);
  DeleteDC(memory);
  DeleteObject(bitmap);
}

}  // namespace
}  // namespace gdi_test
