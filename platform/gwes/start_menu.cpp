#include "gwes/start_menu.h"

#include <algorithm>
#include <string>
#include <vector>

#include <ce/image.h>
#include <ce/screen.h>

#include "gwes/classes.h"
#include "gwes/control_state.h"
#include "gwes/draw.h"
#include "gwes/image_programs.h"
#include "gwes/lifecycle.h"
#include "gwes/metrics.h"
#include "gwes/start_menu_runs.h"
#include "kernel/wide_text.h"

namespace ce::gwes::start_menu {

namespace {

constexpr int kEdge = 2;  // the raised edge around the items
constexpr int kItemHeight = 20;
constexpr int kTextMargin = 8;
constexpr int kMinItemWidth = 120;
// The item shown when the image holds no program.
constexpr char16_t kNoPrograms[] = u"No programs";

struct Item {
  std::u16string label;
  std::u16string cePath;  // empty for a note, shown disabled
};

// The menu on show, if any (the shell's thread only). Items have the control ids 1, 2, ... top
// down.
struct MenuState {
  HWND window = nullptr;
  HWND startButton = nullptr;
  HWND focusBefore = nullptr;  // given the keyboard back when the menu closes
  HWND highlighted = nullptr;
  std::vector<Item> items;
  // The items run down a column, then on in the next to the right.
  int rows = 1;
  int itemWidth = kMinItemWidth;
};

MenuState& state() {
  // Never destroyed: the shell's thread may still run while the process ends.
  static MenuState* m = new MenuState;
  return *m;
}

std::vector<Item> menuItems() {
  ImagePrograms found = findImagePrograms(ce::image::root());
  std::vector<Item> items;
  for (auto& p : found.programs) items.push_back(Item{p.label, p.cePath});
  if (!found.error.empty()) items.push_back(Item{ce::text::fromUtf8(found.error), u""});
  if (items.empty()) items.push_back(Item{kNoPrograms, u""});
  return items;
}

// The enabled item under a point of the menu's client area.
HWND itemAt(HWND menu, LPARAM lParam) {
  int x = static_cast<SHORT>(LOWORD(lParam)), y = static_cast<SHORT>(HIWORD(lParam));
  RECT c;
  GetClientRect(menu, &c);
  if (x < kEdge || x >= c.right - kEdge || y < kEdge || y >= c.bottom - kEdge) return nullptr;
  const int row = (y - kEdge) / kItemHeight;
  if (row >= state().rows) return nullptr;
  int index = (x - kEdge) / state().itemWidth * state().rows + row;
  if (index >= static_cast<int>(state().items.size())) return nullptr;
  HWND item = GetDlgItem(menu, index + 1);
  return item && IsWindowEnabled(item) ? item : nullptr;
}

bool inside(HWND menu, LPARAM lParam) {
  int x = static_cast<SHORT>(LOWORD(lParam)), y = static_cast<SHORT>(HIWORD(lParam));
  RECT c;
  GetClientRect(menu, &c);
  return x >= 0 && y >= 0 && x < c.right && y < c.bottom;
}

// The item under the pointer is drawn highlighted, as its button's pushed state.
void highlight(HWND item) {
  if (item == state().highlighted) return;
  if (state().highlighted) SendMessageW(state().highlighted, BM_SETSTATE, FALSE, 0);
  state().highlighted = item;
  if (item) SendMessageW(item, BM_SETSTATE, TRUE, 0);
}

void paintItem(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  ControlView v;
  if (controlView(hwnd, v)) {
    bool lit = v.enabled && v.state.pushed;
    draw::fill(dc, v.client, lit ? draw::kActiveCaption : draw::kFace);
    COLORREF color = !v.enabled ? draw::kDisabledText : lit ? draw::kCaptionText : draw::kText;
    RECT text{kTextMargin, 0, v.client.right - kTextMargin, v.client.bottom};
    draw::text(dc, text, v.text, color, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX,
               v.fontHeight);
  }
  EndPaint(hwnd, &ps);
}

// An item is a button drawn as a menu line; the menu tracks the pointer for it.
LRESULT CALLBACK itemProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    paintItem(hwnd);
    return 0;
  }
  return buttonProc(hwnd, message, wParam, lParam);
}

void choose(int id) {
  if (id < 1 || id > static_cast<int>(state().items.size())) return;
  std::u16string cePath = state().items[id - 1].cePath;
  if (cePath.empty()) return;
  DestroyWindow(state().window);
  runFromStartMenu(cePath);
}

LRESULT CALLBACK menuProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      RECT r;
      GetClientRect(hwnd, &r);
      draw::fill(dc, r, draw::kFace);
      draw::edge(dc, r, true);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_MOUSEMOVE:
      highlight(itemAt(hwnd, lParam));
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      if (!inside(hwnd, lParam)) {
        DestroyWindow(hwnd);
        return 0;
      }
      highlight(itemAt(hwnd, lParam));
      return 0;
    case WM_LBUTTONUP:
      // Also the end of a press that began on Start and was dragged onto an item.
      if (HWND item = itemAt(hwnd, lParam)) SendMessageW(item, BM_CLICK, 0, 0);
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_ESCAPE) DestroyWindow(hwnd);
      return 0;
    case WM_COMMAND:
      if (HIWORD(wParam) == BN_CLICKED) choose(LOWORD(wParam));
      return 0;
    case WM_DESTROY:
      if (!GetFocus() && IsWindow(state().focusBefore)) SetFocus(state().focusBefore);
      SendMessageW(state().startButton, BM_SETSTATE, FALSE, 0);
      state() = MenuState{};
      return 0;
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

void open(HWND startButton) {
  std::vector<Item> items = menuItems();
  int fontHeight = fontPixelHeight(kDefaultFontPoints);
  int itemWidth = kMinItemWidth;
  for (const Item& item : items)
    itemWidth =
        std::max<int>(itemWidth, draw::textExtent(item.label, fontHeight).cx + 2 * kTextMargin);
  // Anchored at the Start button's left edge on the taskbar's top edge, growing upward. What
  // does not fit above the taskbar goes on in further columns to the right, as a desktop's
  // menu does, so every item stays one click away and the taskbar stays uncovered; on a
  // screen too narrow for the columns the items are cut to fit.
  RECT start, taskbar;
  GetWindowRect(startButton, &start);
  GetWindowRect(GetParent(startButton), &taskbar);
  const int count = static_cast<int>(items.size());
  const int rows = std::clamp<int>((taskbar.top - 2 * kEdge) / kItemHeight, 1, count);
  const int columns = (count + rows - 1) / rows;
  itemWidth = std::max(1, std::min(itemWidth, (ce::screen::width() - 2 * kEdge) / columns));
  int width = columns * itemWidth + 2 * kEdge;
  int height = rows * kItemHeight + 2 * kEdge;
  CreateParams p;
  p.exStyle = WS_EX_TOPMOST;
  p.className = kClass;
  p.title = u"";
  p.style = WS_POPUP;
  p.x = std::clamp<int>(start.left, 0, ce::screen::width() - width);
  p.y = std::max<int>(0, taskbar.top - height);
  p.width = width;
  p.height = height;
  p.noActivate = true;
  HWND menu = createWindow(p);
  if (!menu) return;
  state() = MenuState{menu, startButton, GetFocus(), nullptr, items, rows, itemWidth};
  for (int i = 0; i < count; ++i) {
    DWORD style = WS_CHILD | WS_VISIBLE | (items[i].cePath.empty() ? WS_DISABLED : 0);
    HWND item =
        CreateWindowExW(0, u"BUTTON", items[i].label.c_str(), style, kEdge + i / rows * itemWidth,
                        kEdge + i % rows * kItemHeight, itemWidth, kItemHeight, menu,
                        reinterpret_cast<HMENU>(i + 1), nullptr, nullptr);
    SetWindowLongPtrW(item, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(itemProc));
  }
  ShowWindow(menu, SW_SHOWNA);
  SetCapture(menu);
  SetFocus(menu);
  SendMessageW(startButton, BM_SETSTATE, TRUE, 0);
}

}  // namespace

void registerClass() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = menuProc;
  wc.lpszClassName = kClass;
  RegisterClassW(&wc);
}

void unregisterClass() {
  if (state().window && IsWindow(state().window)) DestroyWindow(state().window);
  UnregisterClassW(kClass, nullptr);
}

void toggle(HWND startButton) {
  if (state().window && IsWindow(state().window))
    DestroyWindow(state().window);
  else
    open(startButton);
}

}  // namespace ce::gwes::start_menu
