// Several threads drawing at once, each into its own part of the screen, while another
// takes screenshots: every part ends up exactly as drawn and nothing is left alive.
#include <thread>

#include "ce/live_counts.h"
#include "ce/screen.h"
#include "gdi/gdi_internal.h"
#include "screen_probe.h"

namespace gdi_test {
namespace {

class Threads : public ScreenTest {};

TEST_F(Threads, DrawingFromSeveralThreads) {
  const int64_t objects = ce::live::count("gdi-objects");
  const int64_t dcs = ce::live::count("dcs");
  constexpr int kThreads = 4;
  std::vector<std::thread> painters;
  for (int t = 0; t < kThreads; ++t)
    painters.emplace_back([t] {
      const RECT part{t * 160, 0, t * 160 + 160, 480};
      HDC dc = ce::gdi::createWindowDC(POINT{part.left, 0}, {part});
      for (int i = 0; i < 200; ++i)
        withPenAndBrush(dc, 1 + i % 3, RGB(t * 60, 255, 0), RGB(t * 60, 0, 255), [&] {
          Ellipse(dc, 0, 0, 160, 480);
          MoveToEx(dc, 0, i, nullptr);
          LineTo(dc, 160, i);
        });
      // The threads' counts are their own: each is back where it started.
      EXPECT_EQ(ce::live::gdiObjectsOfThisThread(), 0);
      ce::gdi::releaseWindowDC(dc);
    });
  for (int i = 0; i < 20; ++i) (void)ce::screen::snapshot();
  for (auto& p : painters) p.join();

  EXPECT_EQ(ce::live::count("gdi-objects"), objects);
  EXPECT_EQ(ce::live::count("dcs"), dcs);
  // Every part shows the same picture in its own colours.
  EXPECT_TRUE(matches(RECT{0, 0, 640, 480}, [](int x, int y) {
    return at(x % 160, y) == 0x00FF00u   ? 0x00FF00u + ((x / 160) * 60u << 16)
           : at(x % 160, y) == 0x0000FFu ? 0x0000FFu + ((x / 160) * 60u << 16)
                                         : at(x % 160, y);
  }));
}

}  // namespace
}  // namespace gdi_test
