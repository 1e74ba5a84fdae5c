#include "interactive/desktop_window.h"

#include <SDL.h>

#include <cstdlib>
#include <future>

#include <ce/input_queue.h>
#include <ce/screen.h>

#include "interactive/desktop_inputs.h"
#include "interactive/window_title.h"

namespace ce::cesim {

struct SdlWindow {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int width = 0, height = 0;  // the device's screen
  ~SdlWindow() {
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
  }
};

namespace {

constexpr int kFrameMs = 33;  // about 30 frames a second

// SDL's own notes on the host's set-up are not for the person at the device.
void quiet(void*, int, SDL_LogPriority, const char*) {}

bool set(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

bool openSdl(SdlWindow& w, std::string& error) {
  // Without a desktop SDL's drivers would try each way to one and say so first; cesim says
  // it. SDL_VIDEODRIVER chooses a driver by name, one that may need no desktop.
  if (!set("SDL_VIDEODRIVER") && !set("DISPLAY") && !set("WAYLAND_DISPLAY")) {
    error = "cesim: no desktop for the window (is DISPLAY set?)";
    return false;
  }
  SDL_LogSetOutputFunction(quiet, nullptr);
  // cesim ends on SIGINT and SIGTERM itself, cleanly.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    error = "cesim: cannot open the window (is DISPLAY set to a running desktop?): " +
            std::string(SDL_GetError());
    return false;
  }
  // Without a desktop SDL falls back to drivers that show nothing: a window nobody can
  // see or close. Only a driver asked for by name may be one of those.
  std::string driver = SDL_GetCurrentVideoDriver();
  if ((driver == "offscreen" || driver == "dummy") && !set("SDL_VIDEODRIVER")) {
    error = "cesim: no desktop for the window (is DISPLAY set?)";
    return false;
  }
  // Hidden until the renderer is made (which may make the window again), so that what the
  // desktop shows is the window that stays.
  w.window = SDL_CreateWindow("cesim", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, w.width,
                              w.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
  if (w.window) w.renderer = SDL_CreateRenderer(w.window, -1, 0);
  if (w.renderer) {
    SDL_RenderSetLogicalSize(w.renderer, w.width, w.height);
    w.texture = SDL_CreateTexture(w.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                  w.width, w.height);
  }
  if (!w.texture) {
    error = std::string("cesim: cannot open the window: ") + SDL_GetError();
    return false;
  }
  SDL_ShowWindow(w.window);
  return true;
}

// Smaller than the screen: smoothed, every column and row weighing in. As large or larger:
// whole pixels, the largest whole factor that fits.
void fitTo(SdlWindow& w) {
  int outWidth = 0, outHeight = 0;
  SDL_GetRendererOutputSize(w.renderer, &outWidth, &outHeight);
  const bool smaller = outWidth < w.width || outHeight < w.height;
  SDL_RenderSetIntegerScale(w.renderer, smaller ? SDL_FALSE : SDL_TRUE);
  SDL_SetTextureScaleMode(w.texture, smaller ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
}

void present(SdlWindow& w) {
  std::vector<uint32_t> pixels = ce::screen::snapshot();
  SDL_UpdateTexture(w.texture, nullptr, pixels.data(),
                    w.width * static_cast<int>(sizeof(uint32_t)));
  SDL_SetRenderDrawColor(w.renderer, 0, 0, 0, 255);
  SDL_RenderClear(w.renderer);
  SDL_RenderCopy(w.renderer, w.texture, nullptr, nullptr);
  SDL_RenderPresent(w.renderer);
}

}  // namespace

bool DesktopWindow::open(std::string& error) {
  std::promise<std::string> opened;
  std::future<std::string> result = opened.get_future();
  thread_ = std::thread([this, opened = std::move(opened)]() mutable {
    SdlWindow w;
    w.width = ce::screen::width();
    w.height = ce::screen::height();
    std::string problem;
    const bool good = openSdl(w, problem);
    opened.set_value(problem);
    if (good) run(w);
  });
  error = result.get();
  if (error.empty()) return true;
  thread_.join();
  return false;
}

void DesktopWindow::close() {
  closing_ = true;
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void DesktopWindow::run(SdlWindow& w) {
  DesktopInputs inputs(w.width, w.height);
  uint64_t shown = ~uint64_t{0};
  std::string title;
  fitTo(w);
  while (!closing_) {
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, kFrameMs)) {
      do {
        if (event.type == SDL_WINDOWEVENT && (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                                              event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)) {
          fitTo(w);
          shown = ~uint64_t{0};
        }
        for (const ce::scenario::WindowInput& input : inputs.take(event)) person_.post(input);
      } while (!closing_ && SDL_PollEvent(&event));
    }
    uint64_t generation = ce::screen::generation();
    if (generation != shown) {
      shown = generation;
      present(w);
    }
    // The device time host time stands for: an idle device's clock goes on in the title.
    std::string now = windowTitle(session_.controller,
                                  static_cast<uint32_t>(ce::sched::hostDeviceTimeUs() / 1000));
    if (now != title) {
      title = now;
      SDL_SetWindowTitle(w.window, title.c_str());
    }
  }
}

}  // namespace ce::cesim
