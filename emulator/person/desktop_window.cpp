#include "person/desktop_window.h"

#include <SDL.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include <ce/clock.h>
#include <ce/scheduler.h>
#include <ce/screen.h>

#include "person/window_person.h"
#include "person/window_title.h"

namespace ce::cesim {
namespace {

constexpr int kFrameMs = 33;  // about 30 frames a second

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

// SDL's own notes on the host's set-up are not for the person at the device.
void quiet(void*, int, SDL_LogPriority, const char*) {}

bool open(SdlWindow& w, int width, int height, std::string& error) {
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
  if ((driver == "offscreen" || driver == "dummy") && !SDL_getenv("SDL_VIDEODRIVER")) {
    error = "cesim: no desktop for the window (is DISPLAY set?)";
    return false;
  }
  w.window = SDL_CreateWindow("cesim", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width,
                              height, SDL_WINDOW_RESIZABLE);
  if (w.window) w.renderer = SDL_CreateRenderer(w.window, -1, 0);
  if (w.renderer) {
    SDL_RenderSetLogicalSize(w.renderer, width, height);
    w.texture = SDL_CreateTexture(w.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                  width, height);
  }
  if (!w.texture) {
    error = std::string("cesim: cannot open the window: ") + SDL_GetError();
    return false;
  }
  return true;
}

void present(SdlWindow& w, int width) {
  std::vector<uint32_t> pixels = ce::screen::snapshot();
  SDL_UpdateTexture(w.texture, nullptr, pixels.data(), width * static_cast<int>(sizeof(uint32_t)));
  SDL_RenderClear(w.renderer);
  SDL_RenderCopy(w.renderer, w.texture, nullptr, nullptr);
  SDL_RenderPresent(w.renderer);
}

}  // namespace

int runDesktopWindow(Session& session, const WindowWork& work, std::string& error, bool& opened) {
  int width = ce::screen::width();
  int height = ce::screen::height();
  SdlWindow w;
  opened = open(w, width, height, error);
  if (!opened) return 0;

  std::atomic<bool> ended = false;
  std::atomic<int> status = 0;
  std::thread thread([&] {
    status = work.run();
    ended = true;
  });

  WindowPerson person(session);
  uint64_t shown = ~uint64_t{0};
  std::string title;
  bool open = true;
  while (open && !(ended && work.endsTheWindow)) {
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, kFrameMs)) {
      do {
        if (event.type == SDL_QUIT) open = false;
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED)
          shown = ~uint64_t{0};
        if (!person.take(event)) open = false;
      } while (open && SDL_PollEvent(&event));
    }
    uint64_t generation = ce::screen::generation();
    if (generation != shown) {
      shown = generation;
      present(w, width);
    }
    std::string now = windowTitle(session.controller, ce::clock::nowMs());
    if (now != title) {
      title = now;
      SDL_SetWindowTitle(w.window, title.c_str());
    }
  }
  if (ended) {
    thread.join();
    return status;
  }
  // The work is cut off with the device's power.
  thread.detach();
  if (!work.scenarioRunning()) return kExitOk;
  std::fprintf(stderr, "cesim: the window was closed at %s, before the scenario's end\n",
               session.position.get().c_str());
  return kExitWindowClosed;
}

}  // namespace ce::cesim
