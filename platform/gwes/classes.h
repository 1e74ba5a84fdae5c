// Window classes: the program's own, and the built-in BUTTON, STATIC, dialog (#32770)
// and message box classes.
#pragma once
#include <memory>
#include <thread>

#include "gwes/window_store.h"

namespace ce::gwes {

inline constexpr char16_t kDialogClass[] = u"#32770";
inline constexpr char16_t kMessageBoxClass[] = u"MessageBox";

// A class registered for `instance` first, then one of that name of any module.
std::shared_ptr<WindowClass> findClassLocked(LPCWSTR name, HINSTANCE instance);
void removeThreadClassesLocked(std::thread::id thread);

LRESULT CALLBACK buttonProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK staticProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK dialogProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK messageBoxProc(HWND, UINT, WPARAM, LPARAM);

}  // namespace ce::gwes
