#include "person/window_person.h"

#include <windows.h>

#include <cstdio>

#include <ce/screen.h>
#include <ce/windows_host.h>

#include "person/desktop_keys.h"
#include "person/session_recorder.h"
#include "person/start_menu_strokes.h"
#include "script/wide_text.h"

namespace ce::cesim {
namespace {

// F12: the screen as the next free screen-NNN.png of the output folder.
void screenshot(Session& session) {
  std::filesystem::path file;
  std::error_code ec;
  for (int n = 1;; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "screen-%03d.png", n);
    file = outputFile(session, name);
    if (!std::filesystem::exists(file, ec)) break;
  }
  std::string error;
  if (ce::screen::writePng(file, error)) {
    std::printf("cesim: screenshot %s\n", file.string().c_str());
    if (session.recorder) session.recorder->shot(file.filename().string());
  } else {
    std::fprintf(stderr, "cesim: cannot write the screenshot %s: %s\n", file.string().c_str(),
                 error.c_str());
  }
  std::fflush(stdout);
}

}  // namespace

WindowPerson::WindowPerson(Session& session) : session_(session), pen_(session.controller) {
  if (!session.recorder) return;
  // A console's `click` on a menu item is recorded as its own line already.
  stopObservingMenu_ = ce::windows::observeStartMenuRuns([this](const std::u16string& cePath) {
    if (menuStroke_) session_.recorder->run(toUtf8(cePath));
  });
}

WindowPerson::~WindowPerson() {
  if (stopObservingMenu_) stopObservingMenu_();
}

template <class Action>
void WindowPerson::record(Action action) {
  if (session_.recorder && !menuStroke_) action(*session_.recorder);
}

bool WindowPerson::take(const SDL_Event& event) {
  switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
      if (event.button.button != SDL_BUTTON_LEFT) break;
      menuStroke_ = session_.recorder && startMenuTakes(event.button.x, event.button.y);
      pen_.down(event.button.x, event.button.y);
      record([&](SessionRecorder& r) { r.press(pen_.position().first, pen_.position().second); });
      break;
    case SDL_MOUSEMOTION:
      if (!pen_.held()) break;
      pen_.move(event.motion.x, event.motion.y);
      record([&](SessionRecorder& r) { r.move(pen_.position().first, pen_.position().second); });
      break;
    case SDL_MOUSEBUTTONUP:
      if (event.button.button != SDL_BUTTON_LEFT || !pen_.held()) break;
      pen_.up();
      record([](SessionRecorder& r) { r.release(); });
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      return key(event.key);
    default:
      break;
  }
  return true;
}

bool WindowPerson::key(const SDL_KeyboardEvent& event) {
  const bool down = event.type == SDL_KEYDOWN;
  if ((event.keysym.mod & KMOD_CTRL) && event.keysym.sym == SDLK_q) return !down;
  if (event.keysym.sym == SDLK_F12) {
    if (down && !event.repeat) screenshot(session_);
    return true;
  }
  if (event.repeat) return true;
  std::optional<uint8_t> vk = virtualKeyOfSdlKey(event.keysym.sym);
  if (!vk) return true;
  // A key the open menu takes (Esc closes it) has nothing to do in a replay without it.
  const bool forTheMenu = down && session_.recorder && startMenuOpen();
  keybd_event(*vk, 0, down ? 0 : KEYEVENTF_KEYUP, 0);
  const bool modifier = *vk == VK_SHIFT || *vk == VK_MENU || *vk == VK_CONTROL;
  if (down && !modifier && !forTheMenu && session_.recorder) {
    session_.recorder->key(*vk, (event.keysym.mod & KMOD_ALT) != 0,
                           (event.keysym.mod & KMOD_SHIFT) != 0);
  }
  return true;
}

}  // namespace ce::cesim
