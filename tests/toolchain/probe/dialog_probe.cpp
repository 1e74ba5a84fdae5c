// A look at dialogs under a desktop's Windows (or Wine), for the comparison with cesim:
//   dialog_probe template MODULE ID LIST BMP  lays out dialog ID of MODULE's resources as the
//                                             module would, writes its controls, one a line
//                                             (control_line.h), and a screenshot of it
//   dialog_probe message CAPTION TEXT         waits for a message box, writes its text, OK
//   dialog_probe click TITLE BUTTON           waits for a window and presses its button
//   dialog_probe shot TITLE BMP               waits for a window, a screenshot of it
// Exit status 0 when done, 1 when the window did not come or a file could not be written.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "control_line.h"

namespace {

const DWORD kWaitMs = 20000;

std::string utf8(const std::wstring& text) {
  int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? n - 1 : 0, '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), n, nullptr, nullptr);
  return out;
}

std::wstring windowText(HWND hwnd) {
  wchar_t text[512] = {};
  GetWindowTextW(hwnd, text, 512);
  return text;
}

void pump(DWORD ms) {
  DWORD start = GetTickCount();
  while (GetTickCount() - start < ms) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    Sleep(10);
  }
}

HWND waitForWindow(const wchar_t* className, const wchar_t* title) {
  for (DWORD waited = 0; waited < kWaitMs; waited += 50) {
    HWND hwnd = FindWindowW(className, title);
    if (hwnd && IsWindowVisible(hwnd)) return hwnd;
    Sleep(50);
  }
  std::fprintf(stderr, "dialog_probe: no window \"%s\" within %lu ms\n", utf8(title).c_str(),
               kWaitMs);
  return nullptr;
}

bool writeFile(const wchar_t* file, const std::string& text) {
  FILE* f = _wfopen(file, L"wb");
  if (!f) {
    std::fprintf(stderr, "dialog_probe: cannot write %s\n", utf8(file).c_str());
    return false;
  }
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
  return true;
}

// The window as the screen shows it, as a 24-bit BMP.
bool writeScreenshot(HWND hwnd, const wchar_t* file) {
  RECT r;
  GetWindowRect(hwnd, &r);
  int w = r.right - r.left, h = r.bottom - r.top;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info = {};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
  GdiFlush();
  int stride = (w * 3 + 3) & ~3;
  BITMAPFILEHEADER header = {0x4D42, static_cast<DWORD>(14 + 40 + stride * h), 0, 0, 14 + 40};
  std::string data(reinterpret_cast<const char*>(&header), 14);
  data.append(reinterpret_cast<const char*>(&info.bmiHeader), 40);
  data.append(static_cast<const char*>(bits), static_cast<size_t>(stride) * h);
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return writeFile(file, data);
}

INT_PTR CALLBACK quietDialog(HWND, UINT message, WPARAM, LPARAM) {
  return message == WM_INITDIALOG;
}

std::string controlList(HWND dialog) {
  RECT units = {0, 0, 4, 8};
  MapDialogRect(dialog, &units);
  dialog_probe::BaseUnits base{units.right, units.bottom};
  RECT client;
  GetClientRect(dialog, &client);
  std::string list = dialog_probe::dialogLine(utf8(windowText(dialog)),
                                              static_cast<DWORD>(GetWindowLongW(dialog, GWL_STYLE)),
                                              client.right, client.bottom, base) +
                     "\n";
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    wchar_t className[64] = {};
    GetClassNameW(child, className, 64);
    RECT r;
    GetWindowRect(child, &r);
    MapWindowPoints(HWND_DESKTOP, dialog, reinterpret_cast<POINT*>(&r), 2);
    dialog_probe::Control c{utf8(className),
                            utf8(windowText(child)),
                            static_cast<DWORD>(GetWindowLongW(child, GWL_STYLE)),
                            r.left,
                            r.top,
                            r.right,
                            r.bottom};
    BITMAP image = {};
    if (dialog_probe::isPicture(c) &&
        GetObjectW(reinterpret_cast<HGDIOBJ>(SendMessageW(child, STM_GETIMAGE, IMAGE_BITMAP, 0)),
                   sizeof image, &image)) {
      c.imageWidth = image.bmWidth;
      c.imageHeight = image.bmHeight;
    }
    list += dialog_probe::controlLine(c, base) + "\n";
  }
  return list;
}

int layOutTemplate(const wchar_t* module, int id, const wchar_t* listFile, const wchar_t* shot) {
  HMODULE resources =
      LoadLibraryExW(module, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  HWND dialog = resources
                    ? CreateDialogParamW(resources, MAKEINTRESOURCEW(id), nullptr, quietDialog, 0)
                    : nullptr;
  if (!dialog) {
    std::fprintf(stderr, "dialog_probe: no dialog %d in %s (error %lu)\n", id, utf8(module).c_str(),
                 GetLastError());
    return 1;
  }
  ShowWindow(dialog, SW_SHOW);
  SetForegroundWindow(dialog);
  pump(500);
  bool written = writeFile(listFile, controlList(dialog)) && writeScreenshot(dialog, shot);
  DestroyWindow(dialog);
  return written ? 0 : 1;
}

int readMessageBox(const wchar_t* caption, const wchar_t* textFile) {
  HWND box = waitForWindow(L"#32770", caption);
  if (!box) return 1;
  wchar_t text[512] = {};
  GetDlgItemTextW(box, 0xFFFF, text, 512);
  bool written = writeFile(textFile, utf8(text) + "\n");
  PostMessageW(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
  return written ? 0 : 1;
}

int clickButton(const wchar_t* title, const wchar_t* text) {
  HWND window = waitForWindow(nullptr, title);
  HWND button = window ? FindWindowExW(window, nullptr, L"Button", text) : nullptr;
  if (!button) return 1;
  PostMessageW(button, BM_CLICK, 0, 0);
  return 0;
}

int shoot(const wchar_t* title, const wchar_t* shot) {
  HWND window = waitForWindow(nullptr, title);
  if (!window) return 1;
  Sleep(500);  // its first paint
  return writeScreenshot(window, shot) ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::wstring mode = argc > 1 ? argv[1] : L"";
  if (mode == L"template" && argc == 6)
    return layOutTemplate(argv[2], _wtoi(argv[3]), argv[4], argv[5]);
  if (mode == L"message" && argc == 4) return readMessageBox(argv[2], argv[3]);
  if (mode == L"click" && argc == 4) return clickButton(argv[2], argv[3]);
  if (mode == L"shot" && argc == 4) return shoot(argv[2], argv[3]);
  std::fprintf(stderr,
               "usage: dialog_probe template MODULE ID LIST BMP | message CAPTION TEXT |"
               " click TITLE BUTTON | shot TITLE BMP\n");
  return 2;
}
