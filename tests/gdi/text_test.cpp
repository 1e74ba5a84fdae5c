// Text: fonts, extents, where ExtTextOutW and DrawTextW put their ink, line breaking.
#include "ce/live_counts.h"
#include "gdi/gdi_internal.h"
#include "gdi/text_layout.h"
#include "screen_probe.h"

namespace gdi_test {
namespace {

constexpr uint32_t kWhite = 0xFFFFFF;

// Black text on a white screen; ink is whatever is no longer white.
class Text : public ScreenTest {
 protected:
  // The base class comes first, because clearing and selecting need its DC. Transparent mode
  // leaves the cell around the glyphs unpainted, so ink() finds the glyphs alone.
  void SetUp() override {
    ScreenTest::SetUp();
    clear(kWhite);
    font = ce::gdi::createFont(16, false);
    ASSERT_NE(font, nullptr);
    oldFont = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
  }
  // The font is deselected before it is deleted, and both happen while the DC still exists.
  void TearDown() override {
    SelectObject(dc, oldFont);
    EXPECT_TRUE(DeleteObject(font));
    ScreenTest::TearDown();
  }
  // The smallest rectangle around the ink, right and bottom excluded. A blank screen returns the
  // starting value {640, 480, 0, 0}, whose left is greater than its right, so a test that needs
  // ink has to check for it.
  RECT ink() const {
    RECT r{640, 480, 0, 0};
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x)
        if (at(x, y) != kWhite) {
          r.left = std::min<LONG>(r.left, x);
          r.top = std::min<LONG>(r.top, y);
          r.right = std::max<LONG>(r.right, x + 1);
          r.bottom = std::max<LONG>(r.bottom, y + 1);
        }
    return r;
  }
  // The length comes from the string view and leaves out the terminating zero.
  SIZE extent(const char16_t* s) {
    SIZE size{};
    EXPECT_TRUE(
        GetTextExtentPoint32W(dc, s, static_cast<int>(std::u16string_view(s).size()), &size));
    return size;
  }

  HFONT font = nullptr;
  HGDIOBJ oldFont = nullptr;
};

// Ranges instead of exact sizes leave room for the font's own proportions. A null font measures 0
// wide, and a height of 0 creates no font.
TEST_F(Text, MetricsOfAFont) {
  SIZE m = ce::gdi::fontMetrics(font);
  EXPECT_GE(m.cy, 16);
  EXPECT_LE(m.cy, 24);
  EXPECT_GE(m.cx, 6);
  EXPECT_LE(m.cx, 12);
  HFONT bold = ce::gdi::createFont(16, true);
  EXPECT_GT(ce::gdi::fontMetrics(bold).cx, m.cx);
  DeleteObject(bold);
  EXPECT_EQ(ce::gdi::fontMetrics(nullptr).cx, 0);
  EXPECT_EQ(ce::gdi::createFont(0, false), nullptr);
}

TEST_F(Text, FontsAreCountedObjects) {
  // Compared as a difference, since the fixture's own font and other live objects are already in
  // the count.
  const int64_t before = ce::live::count("gdi-objects");
  HFONT f = ce::gdi::createFont(12, true);
  EXPECT_EQ(ce::live::count("gdi-objects"), before + 1);
  EXPECT_TRUE(DeleteObject(f));
  EXPECT_EQ(ce::live::count("gdi-objects"), before);
}

// Widths simply add up, with no kerning across the join between "Wi" and "ll". The height is the
// font's and doesn't depend on the letters.
TEST_F(Text, ExtentAddsUpTheCharacters) {
  SIZE a = extent(u"Wi"), b = extent(u"ll"), ab = extent(u"Will");
  EXPECT_EQ(ab.cx, a.cx + b.cx);
  EXPECT_EQ(ab.cy, ce::gdi::fontMetrics(font).cy);
  EXPECT_GT(extent(u"WWW").cx, extent(u"iii").cx);
  EXPECT_EQ(extent(u"").cx, 0);
}

TEST_F(Text, ExtTextOutInksInsideItsCell) {
  SIZE size = extent(u"Hello");
  EXPECT_TRUE(ExtTextOutW(dc, 100, 200, 0, nullptr, u"Hello", 5, nullptr));
  RECT r = ink();
  EXPECT_GE(r.left, 100);
  EXPECT_GE(r.top, 200);
  EXPECT_LE(r.right, 100 + size.cx);
  EXPECT_LE(r.bottom, 200 + size.cy);
  // Upper bounds alone would also pass for a few stray pixels, hence the minimum width and height.
  EXPECT_GT(r.right - r.left, size.cx / 2);  // the glyphs span most of the cell
  EXPECT_GT(r.bottom - r.top, size.cy / 3);
}

TEST_F(Text, OpaqueModeFillsTheCellWithTheBackgroundColour) {
  SetBkMode(dc, OPAQUE);
  SetBkColor(dc, RGB(0, 0, 255));
  SetTextColor(dc, RGB(255, 255, 0));
  SIZE size = extent(u"Ok");
  ExtTextOutW(dc, 10, 10, 0, nullptr, u"Ok", 2, nullptr);
  // The first and last pixels of the cell are background; the one just past its right edge is
  // still the white of the screen.
  EXPECT_EQ(at(10, 10), 0x0000FFu);
  EXPECT_EQ(at(10 + size.cx - 1, 10 + size.cy - 1), 0x0000FFu);
  EXPECT_EQ(at(10 + size.cx, 10), kWhite);
  EXPECT_FALSE(pixelsOf(0xFFFF00).empty());  // some fully inked pixels of the text colour
}

// The text starts at x = 45, five pixels left of the clip, and four capitals overrun its right
// side too.
TEST_F(Text, ExtTextOutClippedToItsRectangle) {
  RECT clip{50, 50, 60, 70};
  ExtTextOutW(dc, 45, 50, ETO_CLIPPED, &clip, u"MMMM", 4, nullptr);
  RECT r = ink();
  EXPECT_GE(r.left, 50);
  EXPECT_LE(r.right, 60);
  // Blank output would satisfy both checks above, so this one proves that something was drawn.
  EXPECT_LT(r.left, r.right);
}

TEST_F(Text, DrawTextAlignsLeftCentreAndRight) {
  RECT box{100, 100, 400, 160};
  SIZE size = extent(u"Install");
  // Each call starts from a white screen and a fresh copy of the box, so no alignment sees
  // another's ink or changes.
  auto inkOf = [&](UINT format) {
    clear(kWhite);
    RECT b = box;
    DrawTextW(dc, u"Install", -1, &b, format | DT_SINGLELINE);
    return ink();
  };
  RECT left = inkOf(DT_LEFT), centre = inkOf(DT_CENTER), right = inkOf(DT_RIGHT);
  // Comparing ink positions with each other cancels the gap before the first glyph. If the text
  // were 50 wide in this box of 300, right alignment would shift it by 250 and centring by 125.
  const int room = (box.right - box.left) - size.cx;
  EXPECT_EQ(right.left - left.left, room);
  EXPECT_EQ(centre.left - left.left, room / 2);
  EXPECT_EQ(left.top, right.top);
  RECT middle = inkOf(DT_VCENTER);
  EXPECT_EQ(middle.top - left.top, (box.bottom - box.top - size.cy) / 2);
  RECT bottom = inkOf(DT_BOTTOM);
  EXPECT_EQ(bottom.top - left.top, box.bottom - box.top - size.cy);
}

TEST_F(Text, DrawTextBreaksWordsAndMeasures) {
  const char16_t* text = u"Driver Install Success!";
  SIZE whole = extent(text);
  // Two thirds of the full width is too narrow for one line but enough for two.
  RECT box{10, 10, 10 + whole.cx * 2 / 3, 200};
  // Measuring writes to its rectangle, so it gets a copy and `box` stays unchanged for the real
  // drawing below.
  RECT measured = box;
  int height = DrawTextW(dc, text, -1, &measured, DT_WORDBREAK | DT_CALCRECT);
  EXPECT_EQ(height, 2 * whole.cy);
  EXPECT_EQ(measured.bottom, box.top + 2 * whole.cy);
  EXPECT_LE(measured.right, box.right);
  EXPECT_EQ(pixelsOf(kWhite).size(), 640u * 480u);  // measuring draws nothing

  EXPECT_EQ(DrawTextW(dc, text, -1, &box, DT_WORDBREAK), 2 * whole.cy);
  RECT r = ink();
  EXPECT_GT(r.bottom, box.top + whole.cy);  // a second line
  EXPECT_LE(r.bottom, box.top + 2 * whole.cy);
  EXPECT_LE(r.right, box.right);
}

// The box is 30 x 10, lower than one line of the 16-pixel font, so the text is cut at the bottom
// as well as on the right.
TEST_F(Text, DrawTextClipsToItsBox) {
  RECT box{20, 20, 50, 30};
  DrawTextW(dc, u"A long line of text", -1, &box, DT_LEFT | DT_SINGLELINE);
  RECT r = ink();
  EXPECT_GE(r.left, 20);
  EXPECT_LE(r.right, 50);
  EXPECT_GE(r.top, 20);
  EXPECT_LE(r.bottom, 30);
}

TEST_F(Text, BadArgumentsAreRefused) {
  SIZE size{};
  EXPECT_FALSE(GetTextExtentPoint32W(dc, nullptr, 3, &size));
  EXPECT_FALSE(GetTextExtentPoint32W(nullptr, u"a", 1, &size));
  EXPECT_FALSE(ExtTextOutW(dc, 0, 0, 0, nullptr, nullptr, 3, nullptr));
  EXPECT_EQ(DrawTextW(dc, u"a", 1, nullptr, 0), 0);
}

// Runs the line layout without a font or a DC; `width` is therefore a number of characters.
std::vector<std::u32string> linesOf(std::u32string_view text, UINT format, int width) {
  // One pixel per character keeps the expectations readable.
  return ce::gdi::layoutLines(text, format, width,
                              [](std::u32string_view s) { return static_cast<int>(s.size()); });
}

// A single & disappears, a double one leaves one &, and a lone one at the end is dropped.
TEST(TextLayout, PrefixesAreRemovedUnlessAskedNotTo) {
  EXPECT_EQ(linesOf(U"&Install", DT_SINGLELINE, 100), std::vector<std::u32string>{U"Install"});
  EXPECT_EQ(linesOf(U"a&&b&", DT_SINGLELINE, 100), std::vector<std::u32string>{U"a&b"});
  EXPECT_EQ(linesOf(U"&x", DT_SINGLELINE | DT_NOPREFIX, 100), std::vector<std::u32string>{U"&x"});
}

TEST(TextLayout, WordBreakFillsLinesGreedily) {
  // "aaa bbb" is exactly 7 wide and still fits; the space at the break belongs to neither line.
  EXPECT_EQ(linesOf(U"aaa bbb ccc", DT_WORDBREAK, 7),
            (std::vector<std::u32string>{U"aaa bbb", U"ccc"}));
  // A word wider than the line is kept whole and overflows instead of being split.
  EXPECT_EQ(linesOf(U"aaaaaaaaaa b", DT_WORDBREAK, 4),
            (std::vector<std::u32string>{U"aaaaaaaaaa", U"b"}));
  // Line ends break even without DT_WORDBREAK, and \r\n counts as one break, leaving no empty
  // line.
  EXPECT_EQ(linesOf(U"one\r\ntwo", 0, 100), (std::vector<std::u32string>{U"one", U"two"}));
  // In single-line mode the line end is removed and no space takes its place.
  EXPECT_EQ(linesOf(U"one\ntwo", DT_SINGLELINE, 100), std::vector<std::u32string>{U"onetwo"});
}

}  // namespace
}  // namespace gdi_test
