/*
 * Loads a program's module, shows one of its dialogs without the program's own dialog procedure,
 * and describes the resulting windows as lines of text. The dialog's own line comes first, then
 * those of its direct children, in client coordinates. Messages are pumped before anything is
 * measured and again after the dialog is destroyed. When the module or the dialog cannot be made,
 * the list is empty.
 */
#include "cesim_dialogs.h"

#include <windows.h>

#include <ce/image.h>
#include <ce/screen.h>
#include <ce/windows_host.h>

#include "probe/control_line.h"

namespace toolchain_test {
namespace {

std::string utf8(std::u16string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which then
    // takes the four-byte form.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size())
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | c >> 12);
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | c >> 18);
      out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string windowText(HWND hwnd) {
  char16_t text[512] = {};
  GetWindowTextW(hwnd, text, 512);
  return utf8(text);
}

// TRUE for WM_INITDIALOG lets the system set the first focus; FALSE for the rest leaves them to
// the default handling.
INT_PTR CALLBACK quietDialog(HWND, UINT message, WPARAM, LPARAM) {
  return message == WM_INITDIALOG;
}

void pumpPending() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

}  // namespace

std::vector<std::string> cesimControlList(const std::string& moduleFile, const char16_t* cePath,
                                          int id, const std::string& screenshot) {
  ce::screen::init(640, 480);
  HMODULE module = ce::image::loadHostModule(moduleFile, cePath);
  HWND dialog =
      module ? CreateDialogParamW(module, MAKEINTRESOURCEW(id), nullptr, quietDialog, 0) : nullptr;
  if (!dialog) return {};
  ShowWindow(dialog, SW_SHOW);
  UpdateWindow(dialog);
  pumpPending();
  // A dialog unit is a quarter of the base width and an eighth of the base height, so 4 by 8 units
  // map to the base units themselves, for example 8 by 16 pixels.
  RECT units = {0, 0, 4, 8};
  MapDialogRect(dialog, &units);
  dialog_probe::BaseUnits base{units.right, units.bottom};
  RECT client;
  GetClientRect(dialog, &client);
  std::vector<std::string> list{dialog_probe::dialogLine(
      windowText(dialog), static_cast<DWORD>(GetWindowLongW(dialog, GWL_STYLE)), client.right,
      client.bottom, base)};
  // Topmost first, as the template's controls were made: the first is on top.
  for (const ce::windows::Info& w : ce::windows::list()) {
    // The list holds other windows too; the dialog itself and deeper descendants are passed over
    // here.
    if (w.parent != dialog) continue;
    POINT topLeft{w.rect.left, w.rect.top}, bottomRight{w.rect.right, w.rect.bottom};
    ScreenToClient(dialog, &topLeft);
    ScreenToClient(dialog, &bottomRight);
    dialog_probe::Control c{
        utf8(w.className), utf8(w.title), static_cast<DWORD>(GetWindowLongW(w.hwnd, GWL_STYLE)),
        topLeft.x,         topLeft.y,     bottomRight.x,
        bottomRight.y};
    BITMAP image = {};
    // The image size is filled in only when the control really holds a bitmap.
    if (dialog_probe::isPicture(c) &&
        GetObjectW(reinterpret_cast<HGDIOBJ>(SendMessageW(w.hwnd, STM_GETIMAGE, IMAGE_BITMAP, 0)),
                   sizeof image, &image)) {
      c.imageWidth = image.bmWidth;
      c.imageHeight = image.bmHeight;
    }
    list.push_back(dialog_probe::controlLine(c, base));
  }
  std::string error;
  ce::screen::writePng(screenshot, error);
  DestroyWindow(dialog);
  pumpPending();
  return list;
}

}  // namespace toolchain_test
