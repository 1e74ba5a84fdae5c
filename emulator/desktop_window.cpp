/*
 * Shows the emulated screen in a window and turns the window's mouse and keyboard into pen and key
 * input. runDesktopWindow opens the window, starts the scenario on its own thread and then loops:
 * it waits briefly for events, hands them to MousePen or key, and redraws when the screen's
 * generation has changed. The scenario reports through ended and status, which are read after the
 * loop, so the window stays open when the scenario finishes first.
 */
#include "desktop_window.h"

#include <SDL.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include <ce/scheduler.h>
#include <ce/screen.h>

#include "desktop_keys.h"
#include "pointer_input.h"

namespace ce::cesim {
namespace {

constexpr int kFrameMs = 33;  // about 30 frames a second

// The mouse as the pen: through the panel when a controller is plugged, so the driver's
// pointer events do the rest; else straight into the window system.
class MousePen {
 public:
  MousePen(Controller& controller, int width, int height)
      : controller_(controller), width_(width), height_(height) {}

  void down(int x, int y) {
    clamp(x, y);
    // The route is chosen once per stroke: one that began as a mouse press stays with the mouse
    // even if a controller is plugged before it ends.
    throughPanel_ = controller_.penDown(x, y);
    if (!throughPanel_) mouseAt(MOUSEEVENTF_LEFTDOWN, x, y);
    held_ = true;
  }
  void move(int x, int y) {
    if (!held_) return;
    clamp(x, y);
    if (!throughPanel_ || !controller_.penMove(x, y)) mouseAt(0, x, y);
  }
  void up(int x, int y) {
    if (!held_) return;
    held_ = false;
    clamp(x, y);
    // If the panel no longer takes the pen, the button is released through the window system
    // instead. penUp needs no position, so x and y serve the mouse route alone.
    if (!throughPanel_ || !controller_.penUp()) mouseAt(MOUSEEVENTF_LEFTUP, x, y);
  }

 private:
  // A drag may leave the window; the pen stays on the panel's edge.
  void clamp(int& x, int& y) const {
    x = std::clamp(x, 0, width_ - 1);
    y = std::clamp(y, 0, height_ - 1);
  }

  Controller& controller_;
  int width_;
  int height_;
  bool held_ = false;
  bool throughPanel_ = false;
};

// The destructor frees in reverse order of creation, as the texture belongs to the renderer and
// the renderer to the window. Null members are skipped, so it also clears up after an open that
// stopped halfway.
struct SdlWindow {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  ~SdlWindow() {
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
  }
};

bool open(SdlWindow& w, int width, int height, std::string& error) {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    error = std::string("cesim: cannot open the window: ") + SDL_GetError();
    return false;
  }
  // Without a desktop SDL falls back to drivers that show nothing: a window nobody can
  // see or close. Only a driver asked for by name may be one of those.
  std::string driver = SDL_GetCurrentVideoDriver();
  if ((driver == "offscreen" || driver == "dummy") && !SDL_getenv("SDL_VIDEODRIVER")) {
    error = "cesim: no desktop for the window (is DISPLAY set?)";
    return false;
  }
  w.window = SDL_CreateWindow("cesim", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width,
                              height, SDL_WINDOW_RESIZABLE);
  if (w.window) w.renderer = SDL_CreateRenderer(w.window, -1, 0);
  if (w.renderer) {
    // SDL then scales the picture to a resized window and gives mouse positions back in screen
    // pixels.
    SDL_RenderSetLogicalSize(w.renderer, width, height);
    w.texture = SDL_CreateTexture(w.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                  width, height);
  }
  // Each step ran only if the one before it succeeded, so this single test covers window, renderer
  // and texture.
  if (!w.texture) {
    error = std::string("cesim: cannot open the window: ") + SDL_GetError();
    return false;
  }
  return true;
}

void present(SdlWindow& w, int width) {
  std::vector<uint32_t> pixels = ce::screen::snapshot();
  // The pitch is in bytes per row: 800 pixels make 3200.
  SDL_UpdateTexture(w.texture, nullptr, pixels.data(), width * static_cast<int>(sizeof(uint32_t)));
  SDL_RenderClear(w.renderer);
  SDL_RenderCopy(w.renderer, w.texture, nullptr, nullptr);
  SDL_RenderPresent(w.renderer);
}

void key(const SDL_KeyboardEvent& event) {
  if (event.repeat) return;
  std::optional<uint8_t> vk = virtualKeyOfSdlKey(event.keysym.sym);
  if (vk) keybd_event(*vk, 0, event.type == SDL_KEYUP ? KEYEVENTF_KEYUP : 0, 0);
}

}  // namespace

int runDesktopWindow(Controller& controller, const std::function<int()>& scenario,
                     std::string& error, bool& opened) {
  int width = ce::screen::width();
  int height = ce::screen::height();
  SdlWindow w;
  opened = open(w, width, height, error);
  if (!opened) return 0;

  std::atomic<bool> ended = false;
  std::atomic<int> status = 0;
  std::thread thread([&] {
    ce::sched::enter("scenario", ce::sched::kHardwarePriority);
    // The status is stored before ended, so whoever sees ended set also reads the final status.
    status = scenario();
    ended = true;
  });

  MousePen pen(controller, width, height);
  // All ones stands for nothing shown, which makes the first pass draw; an exposed window sets it
  // again to force a redraw.
  uint64_t shown = ~uint64_t{0};
  for (bool open = true; open;) {
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, kFrameMs)) {
      // The queue is emptied before drawing, so a burst of mouse motion costs one redraw.
      do {
        switch (event.type) {
          case SDL_QUIT:
            open = false;
            break;
          case SDL_MOUSEBUTTONDOWN:
            if (event.button.button == SDL_BUTTON_LEFT) pen.down(event.button.x, event.button.y);
            break;
          case SDL_MOUSEMOTION:
            pen.move(event.motion.x, event.motion.y);
            break;
          case SDL_MOUSEBUTTONUP:
            if (event.button.button == SDL_BUTTON_LEFT) pen.up(event.button.x, event.button.y);
            break;
          case SDL_KEYDOWN:
          case SDL_KEYUP:
            key(event.key);
            break;
          case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_EXPOSED) shown = ~uint64_t{0};
            break;
          default:
            break;
        }
      } while (open && SDL_PollEvent(&event));
    }
    uint64_t generation = ce::screen::generation();
    if (generation != shown) {
      shown = generation;
      present(w, width);
    }
  }
  // A scenario still running is cut off with the device's power.
  if (ended) {
    thread.join();
    return status;
  }
  thread.detach();
  return 0;
}

}  // namespace ce::cesim
