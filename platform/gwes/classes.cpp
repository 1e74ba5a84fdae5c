#include "gwes/classes.h"

#include <algorithm>
#include <string>
#include "kernel/scheduler/platform_call.h"

namespace ce::gwes {

namespace {

void addSystemClassLocked(const char16_t* name, WNDPROC proc, int backgroundColor) {
  auto cls = std::make_shared<WindowClass>();
  cls->name = name;
  cls->atom = store().nextAtom++;
  cls->proc = proc;
  // A system colour is stored as its index plus one, so that colour 0 stays distinct from a null
  // brush. A negative value means no background.
  cls->background = backgroundColor < 0
                        ? nullptr
                        : reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(backgroundColor + 1));
  cls->system = true;
  store().classes.push_back(cls);
}

void ensureSystemClassesLocked() {
  // A plain flag is enough because the store's lock is held here.
  static bool done = false;
  if (done) return;
  done = true;
  addSystemClassLocked(u"BUTTON", buttonProc, -1);
  addSystemClassLocked(u"STATIC", staticProc, -1);
  addSystemClassLocked(kDialogClass, dialogProc, COLOR_BTNFACE);
  addSystemClassLocked(kMessageBoxClass, messageBoxProc, COLOR_BTNFACE);
}

bool matches(const WindowClass& cls, LPCWSTR name) {
  // An atom travels in the pointer's value, so it must be recognised before the name is read as a
  // string.
  if (IS_INTRESOURCE(name)) return cls.atom == static_cast<ATOM>(reinterpret_cast<uintptr_t>(name));
  return equalsIgnoreCase(cls.name, name);
}

}  // namespace

std::shared_ptr<WindowClass> findClassLocked(LPCWSTR name, HINSTANCE instance) {
  if (!name) return nullptr;
  ensureSystemClassesLocked();
  std::shared_ptr<WindowClass> any;
  for (auto& cls : store().classes) {
    if (!matches(*cls, name)) continue;
    if (cls->instance == instance) return cls;
    // Remembers the first class of that name from another module, used only if no exact match
    // follows. Built-in classes are found this way by programs.
    if (!any) any = cls;
  }
  return any;
}

void removeThreadClassesLocked(std::thread::id thread) {
  auto& classes = store().classes;
  classes.erase(std::remove_if(classes.begin(), classes.end(),
                               [&](const std::shared_ptr<WindowClass>& c) {
                                 // Built-in classes stay even if this thread happened to trigger
                                 // their creation. A window still holding a removed class keeps
                                 // the object alive through its shared pointer.
                                 return !c->system && c->registeredBy == thread;
                               }),
                classes.end());
}

}  // namespace ce::gwes

using namespace ce::gwes;

extern "C" ATOM WINAPI RegisterClassW(const WNDCLASSW* wc) {
  CE_PLATFORM_LEAF("RegisterClassW");
  // The order matters: an integer name must be ruled out before its first character is read.
  if (!wc || !wc->lpszClassName || !wc->lpfnWndProc || IS_INTRESOURCE(wc->lpszClassName) ||
      wc->lpszClassName[0] == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::lock_guard lock(store().mutex);
  // Done before the duplicate check, so that "button" is refused even when no class has been
  // looked up yet.
  ensureSystemClassesLocked();
  for (auto& cls : store().classes) {
    // Two modules may each register the same name, but none may reuse a built-in one.
    if (equalsIgnoreCase(cls->name, wc->lpszClassName) &&
        (cls->system || cls->instance == wc->hInstance)) {
      SetLastError(ERROR_CLASS_ALREADY_EXISTS);
      return 0;
    }
  }
  auto cls = std::make_shared<WindowClass>();
  cls->name = wc->lpszClassName;
  cls->atom = store().nextAtom++;
  cls->style = wc->style;
  cls->proc = wc->lpfnWndProc;
  cls->instance = wc->hInstance;
  cls->background = wc->hbrBackground;
  cls->icon = wc->hIcon;
  cls->registeredBy = std::this_thread::get_id();
  store().classes.push_back(cls);
  return cls->atom;
}

extern "C" BOOL WINAPI UnregisterClassW(LPCWSTR lpClassName, HINSTANCE hInstance) {
  CE_PLATFORM_LEAF("UnregisterClassW");
  std::lock_guard lock(store().mutex);
  auto& classes = store().classes;
  for (auto it = classes.begin(); it != classes.end(); ++it) {
    // Built-in classes and those of other modules are passed over, so asking for one ends in
    // ERROR_CLASS_DOES_NOT_EXIST.
    if ((*it)->system || (*it)->instance != hInstance || !lpClassName ||
        !matches(**it, lpClassName))
      continue;
    // A class in use stays registered; one window of any thread is enough to refuse.
    for (auto& [hwnd, w] : store().windows)
      if (w->cls == *it) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
      }
    classes.erase(it);
    return TRUE;
  }
  SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
  return FALSE;
}
