// The framebuffer: one block of pixels for the whole device, shared by every thread.
#include <algorithm>
#include <atomic>
#include <mutex>

#include "ce/screen.h"
#include "gdi/framebuffer.h"

namespace ce::screen {
namespace {

constexpr int kDefaultWidth = 640;
constexpr int kDefaultHeight = 480;
// Large enough for any desktop, small enough that a typo cannot exhaust memory.
constexpr int kMaxSide = 8192;

struct Framebuffer {
  std::mutex lock;
  int width = kDefaultWidth;
  int height = kDefaultHeight;
  // The size again, for width() and height() without the lock: mouse_event asks for it
  // with every event. Written under the lock with width and height.
  std::atomic<int> sharedWidth{kDefaultWidth};
  std::atomic<int> sharedHeight{kDefaultHeight};
  std::vector<uint32_t> pixels = std::vector<uint32_t>(size_t{kDefaultWidth} * kDefaultHeight);
  // Atomic, so generation() can poll for a change without waiting for a draw to finish.
  std::atomic<uint64_t> generation{0};
};

// Built on first use, which the language makes thread-safe, so calls made before init() see a
// blank 640 x 480 screen.
Framebuffer& framebuffer() {
  static Framebuffer fb;
  return fb;
}

}  // namespace

void init(int w, int h) {
  Framebuffer& fb = framebuffer();
  std::lock_guard guard(fb.lock);
  fb.width = std::clamp(w, 1, kMaxSide);
  fb.height = std::clamp(h, 1, kMaxSide);
  fb.sharedWidth.store(fb.width);
  fb.sharedHeight.store(fb.height);
  fb.pixels.assign(static_cast<size_t>(fb.width) * fb.height, 0);
  fb.generation.fetch_add(1);
}

int width() {
  return framebuffer().sharedWidth.load();
}

int height() {
  return framebuffer().sharedHeight.load();
}

uint32_t pixel(int x, int y) {
  Framebuffer& fb = framebuffer();
  std::lock_guard guard(fb.lock);
  if (x < 0 || y < 0 || x >= fb.width || y >= fb.height) return 0;
  // At width 640, the point (3, 2) is entry 2 * 640 + 3 = 1283.
  return fb.pixels[static_cast<size_t>(y) * fb.width + x];
}

std::vector<uint32_t> snapshot() {
  Framebuffer& fb = framebuffer();
  std::lock_guard guard(fb.lock);
  return fb.pixels;
}

uint64_t generation() {
  return framebuffer().generation.load();
}

}  // namespace ce::screen

namespace ce::gdi {

// The lock is held while draw runs and is not recursive, so draw must not call width(), pixel() or
// another function here that takes it. The Surface must not outlive the call, since init() may
// reallocate the pixels.
void drawOnScreen(const std::function<void(const Surface&)>& draw) {
  auto& fb = ce::screen::framebuffer();
  std::lock_guard guard(fb.lock);
  draw(Surface{fb.pixels.data(), fb.width, fb.height});
  fb.generation.fetch_add(1);
}

void readScreen(const std::function<void(const Surface&)>& read) {
  auto& fb = ce::screen::framebuffer();
  std::lock_guard guard(fb.lock);
  read(Surface{fb.pixels.data(), fb.width, fb.height});
}

}  // namespace ce::gdi
