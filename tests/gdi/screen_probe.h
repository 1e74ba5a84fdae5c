// Helpers for looking at the framebuffer in tests: a whole-screen DC and pixel queries.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <windows.h>

namespace gdi_test {

// The screen at 640 x 480 cleared to `background`, and a DC over all of it.
class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  void clear(uint32_t pixel);

  HDC dc = nullptr;
  static constexpr uint32_t kBackground = 0x102030;
};

uint32_t at(int x, int y);  // 0x00RRGGBB
// Pixels of the screen equal to `pixel`.
std::vector<POINT> pixelsOf(uint32_t pixel);
// The smallest rectangle (right and bottom excluded) holding every pixel of `pixel`;
// empty when there is none.
RECT boundsOf(uint32_t pixel);
// Every pixel in `area` against `expected(x, y)`; the first mismatches are described.
::testing::AssertionResult matches(const RECT& area,
                                   const std::function<uint32_t(int x, int y)>& expected);
// A hash of the whole screen.
uint64_t screenHash();

// A test name from words: letters and digits kept, each word capitalised.
std::string testName(const std::string& words);

// Draws with a fresh pen and brush selected, then restores and deletes them.
void withPenAndBrush(HDC dc, int penWidth, COLORREF pen, COLORREF brush,
                     const std::function<void()>& draw);

}  // namespace gdi_test
