#include "window_lines.h"

#include <windows.h>

#include <cctype>
#include <cstdio>
#include <fstream>

#include "scenario_player.h"
#include "text.h"

namespace pe_host {
namespace {

constexpr int64_t kPollUs = 10000;
constexpr long kWaitForMs = 5000;
constexpr long kClickMs = 1000;
constexpr long kKeyMs = 100;
constexpr long kTargetUpMs = 5000;
constexpr long kTargetHeldMs = 2000;
constexpr long kButtonsMs = 20000;
constexpr int kDiscOffset = 8;  // inside the target's outer disc, off its grid and cross
constexpr COLORREF kGreenDisc = RGB(0, 255, 0);
constexpr COLORREF kRedDisc = RGB(255, 0, 0);
constexpr COLORREF kFinished = RGB(255, 255, 0);

// The nine targets in Norvik's measuring order, in 1/2048 of the screen.
const int kTargets[9][2] = {{102, 1946}, {1024, 1946}, {1946, 1946}, {1946, 1024}, {1024, 1024},
                            {102, 1024}, {102, 102},   {1024, 102},  {1946, 102}};

std::string gShotFolder;

struct Search {
  std::wstring text;
  HWND found = nullptr;
};

bool named(HWND window, const std::wstring& text) {
  WCHAR title[256] = {}, className[256] = {};
  GetWindowTextW(window, title, 256);
  GetClassNameW(window, className, 256);
  return text == title || text == className;
}

BOOL CALLBACK findTopLevel(HWND window, LPARAM parameter) {
  Search& search = *reinterpret_cast<Search*>(parameter);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process != GetCurrentProcessId() || !IsWindowVisible(window) || !named(window, search.text))
    return TRUE;
  search.found = window;
  return FALSE;
}

BOOL CALLBACK findButton(HWND window, LPARAM parameter) {
  Search& search = *reinterpret_cast<Search*>(parameter);
  WCHAR className[64] = {}, title[256] = {};
  GetClassNameW(window, className, 64);
  GetWindowTextW(window, title, 256);
  if (lstrcmpiW(className, L"Button") != 0 || !IsWindowVisible(window) || search.text != title)
    return TRUE;
  search.found = window;
  return FALSE;
}

BOOL CALLBACK findButtonIn(HWND window, LPARAM parameter) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process != GetCurrentProcessId() || !IsWindowVisible(window)) return TRUE;
  EnumChildWindows(window, findButton, parameter);
  return reinterpret_cast<Search*>(parameter)->found == nullptr;
}

HWND window(const std::string& text) {
  Search search{wide(text)};
  EnumWindows(findTopLevel, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND button(const std::string& text) {
  Search search{wide(text)};
  EnumWindows(findButtonIn, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

COLORREF pixel(int x, int y) {
  HDC screen = GetDC(nullptr);
  const COLORREF colour = GetPixel(screen, x, y);
  ReleaseDC(nullptr, screen);
  return colour;
}

// Passes device time until `done` holds; false after `ms`.
template <class Done>
bool waitUntil(Player& player, long ms, Done done) {
  for (long waited = 0; !done(); waited += kPollUs / 1000) {
    if (waited >= ms) return false;
    player.pass(kPollUs);
  }
  return true;
}

void click(Player& player, const std::string& text) {
  HWND found = nullptr;
  if (!waitUntil(player, kClickMs, [&] { return (found = button(text)) != nullptr; }))
    throw BadLine("expected a button \"" + text + "\", found none");
  RECT r;
  GetWindowRect(found, &r);
  const int w = GetSystemMetrics(SM_CXSCREEN);
  const int h = GetSystemMetrics(SM_CYSCREEN);
  const DWORD x = static_cast<DWORD>(((r.left + r.right) / 2 * 65536 + 32768) / w);
  const DWORD y = static_cast<DWORD>(((r.top + r.bottom) / 2 * 65536 + 32768) / h);
  mouse_event(MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE, x, y, 0, 0);
  mouse_event(MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE | MOUSEEVENTF_LEFTDOWN, x, y, 0, 0);
  mouse_event(MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE | MOUSEEVENTF_LEFTUP, x, y, 0, 0);
  player.pass(100000);
}

void calibrate(Player& player, long heldMs) {
  for (int i = 0; i < 9; ++i) {
    const int px = (player.screenWidth() * kTargets[i][0]) >> 11;
    const int py = (player.screenHeight() * kTargets[i][1]) >> 11;
    const std::string name =
        "target " + std::to_string(i) + " at " + std::to_string(px) + "," + std::to_string(py);
    COLORREF disc = 0;
    if (!waitUntil(player, kTargetUpMs, [&] {
          disc = pixel(px + kDiscOffset, py + kDiscOffset);
          return disc == kGreenDisc || disc == kRedDisc;
        }))
      throw BadLine("expected " + name + " to be drawn (a green or red disc)");
    player.penDown(px, py);
    const bool finished = waitUntil(player, heldMs, [&] { return pixel(px, py) == kFinished; });
    player.liftPen();
    if (!finished) throw BadLine("expected " + name + " to turn yellow");
  }
  if (!waitUntil(player, kButtonsMs, [] { return button("Save") && button("Canel"); }))
    throw BadLine("expected the buttons \"Save\" and \"Canel\"");
}

// A key pressed and let go on the focused window: a letter, Esc, Enter or F4.
void key(Player& player, const std::string& name) {
  BYTE vk = 0;
  if (name.size() == 1 && std::isalpha(static_cast<unsigned char>(name[0])))
    vk = static_cast<BYTE>(std::toupper(static_cast<unsigned char>(name[0])));
  else if (lstrcmpiA(name.c_str(), "Esc") == 0)
    vk = VK_ESCAPE;
  else if (lstrcmpiA(name.c_str(), "Enter") == 0)
    vk = VK_RETURN;
  else if (lstrcmpiA(name.c_str(), "F4") == 0)
    vk = VK_F4;
  else
    throw BadLine("the host plays a letter, Esc, Enter or F4 as a key, not \"" + name + "\"");
  keybd_event(vk, 0, 0, 0);
  keybd_event(vk, 0, KEYEVENTF_KEYUP, 0);
  player.pass(kKeyMs * 1000);
}

// The screen as a 24-bit BMP.
void shot(const std::string& file) {
  const int w = GetSystemMetrics(SM_CXSCREEN);
  const int h = GetSystemMetrics(SM_CYSCREEN);
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, w, h, screen, 0, 0, SRCCOPY);
  GdiFlush();
  const DWORD row = static_cast<DWORD>((w * 3 + 3) & ~3);
  BITMAPFILEHEADER header = {};
  header.bfType = 0x4D42;
  header.bfOffBits = sizeof header + sizeof info.bmiHeader;
  header.bfSize = header.bfOffBits + row * static_cast<DWORD>(h);
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(&header), sizeof header);
  out.write(reinterpret_cast<const char*>(&info.bmiHeader), sizeof info.bmiHeader);
  out.write(static_cast<const char*>(bits),
            static_cast<std::streamsize>(row * static_cast<DWORD>(h)));
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  if (!out) throw BadLine(file + ": cannot be written");
}

}  // namespace

void setShotFolder(const std::string& folder) {
  gShotFolder = folder;
}

bool playWindowLine(Player& player, const std::vector<std::string>& w) {
  const std::string& verb = w[0];
  if (verb == "wait-for" || verb == "wait-gone") {
    if (w.size() != 2 && w.size() != 3) throw BadLine(verb + " WINDOW [MS]");
    const bool present = verb == "wait-for";
    const long ms = w.size() == 3 ? number(w[2]) : kWaitForMs;
    if (!waitUntil(player, ms, [&] { return (window(w[1]) != nullptr) == present; }))
      throw BadLine("expected the window \"" + w[1] + "\" " + (present ? "to come" : "to go") +
                    " within " + std::to_string(ms) + " ms");
  } else if (verb == "click") {
    if (w.size() < 2) throw BadLine("click TEXT");
    std::string text = w[1];
    for (size_t i = 2; i < w.size(); ++i) text += " " + w[i];
    click(player, text);
  } else if (verb == "calibrate") {
    calibrate(player, w.size() == 2 ? number(w[1]) : kTargetHeldMs);
  } else if (verb == "key") {
    if (w.size() != 2) throw BadLine("key KEY");
    key(player, w[1]);
  } else if (verb == "shot") {
    if (w.size() != 2) throw BadLine("shot FILE");
    std::string name = w[1];
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) name = name.substr(0, dot);
    shot(gShotFolder + "\\" + name + ".bmp");
  } else {
    return false;
  }
  return true;
}

}  // namespace pe_host
