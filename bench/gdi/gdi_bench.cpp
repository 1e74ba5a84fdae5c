// Drawing speed: a full screen of the utility's kind of drawing, text, and a screenshot.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <windows.h>

#include <filesystem>
#include <random>
#include <string>

#include "ce/screen.h"
#include "gdi/gdi_internal.h"

namespace {

// Owns the window DC for a benchmark's duration. The screen is initialised first, and the DC's one
// rectangle covers all of its 640 by 480 pixels.
struct Screen {
  Screen() {
    ce::screen::init(640, 480);
    dc = ce::gdi::createWindowDC(POINT{0, 0}, {RECT{0, 0, 640, 480}});
  }
  ~Screen() { ce::gdi::releaseWindowDC(dc); }
  HDC dc;
};

// A full-screen fill, 100 lines of widths 1, 2 and 5, and 20 outlined, filled ellipses.
void drawScene(HDC dc, std::mt19937& random) {
  constexpr int kWidths[] = {1, 2, 5};
  HBRUSH background = CreateSolidBrush(RGB(128, 128, 128));
  RECT all{0, 0, 640, 480};
  FillRect(dc, &all, background);
  DeleteObject(background);
  for (int i = 0; i < 100; ++i) {
    // The widths take turns: of the 100 lines, 34 have width 1, 33 width 2 and 33 width 5.
    HPEN pen = CreatePen(PS_SOLID, kWidths[i % 3], RGB(255, 255, 255));
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, static_cast<int>(random() % 640), static_cast<int>(random() % 480), nullptr);
    LineTo(dc, static_cast<int>(random() % 640), static_cast<int>(random() % 480));
    // The old pen goes back first, because a GDI object should not be deleted while it is selected
    // into a DC.
    SelectObject(dc, old);
    DeleteObject(pen);
  }
  for (int i = 0; i < 20; ++i) {
    HPEN pen = CreatePen(PS_SOLID, 2, RGB(0, 0, 0));
    HBRUSH brush = CreateSolidBrush(RGB(255, 255, 0));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    const int x = static_cast<int>(random() % 600), y = static_cast<int>(random() % 440);
    // Radii run from 5 to 44 and centres from (0, 0) to (599, 439), so some ellipses can cross the
    // screen's edge: x = 0 with r = 44 starts at -44.
    const int r = 5 + static_cast<int>(random() % 40);
    Ellipse(dc, x - r, y - r, x + r, y + r);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
  }
}

void BM_FullScreenScene(benchmark::State& state) {
  Screen screen;
  // The fixed seed repeats the same number sequence in every run, but the generator carries on
  // between iterations, so each one draws a different scene.
  std::mt19937 random(1);
  for (auto _ : state) drawScene(screen.dc, random);
}
BENCHMARK(BM_FullScreenScene)->Unit(benchmark::kMicrosecond);

void BM_DrawTextLine(benchmark::State& state) {
  Screen screen;
  // Font creation and selection stay outside the loop, so only the drawing is timed.
  HFONT font = ce::gdi::createFont(13, false);
  HGDIOBJ old = SelectObject(screen.dc, font);
  SetBkMode(screen.dc, TRANSPARENT);
  for (auto _ : state) {
    RECT box{10, 10, 630, 40};
    // The length -1 means the text ends at its null, and DT_VCENTER takes effect only together
    // with DT_SINGLELINE.
    DrawTextW(screen.dc, u"Driver Install Success!", -1, &box,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  SelectObject(screen.dc, old);
  DeleteObject(font);
}
BENCHMARK(BM_DrawTextLine)->Unit(benchmark::kMicrosecond);

void BM_ScreenshotPng(benchmark::State& state) {
  Screen screen;
  std::mt19937 random(2);
  // Drawn once before timing, so that the PNG holds a varied picture and not an empty screen.
  drawScene(screen.dc, random);
  // The process id keeps benchmarks running at the same time from writing to one file.
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("bench_gdi_" + std::to_string(::getpid()) + ".png");
  std::string error;
  for (auto _ : state)
    if (!ce::screen::writePng(file, error)) state.SkipWithError(error.c_str());
  std::filesystem::remove(file);
}
BENCHMARK(BM_ScreenshotPng)->Unit(benchmark::kMillisecond);

}  // namespace
