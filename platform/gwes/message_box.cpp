// MessageBoxW: a modal window of its own class with the text and one row of buttons.
#include <algorithm>
#include <vector>

#include <ce/trace.h>

#include "gwes/classes.h"
#include "gwes/dialogs.h"
#include "gwes/draw.h"
#include "gwes/lifecycle.h"
#include "gwes/message_box.h"
#include "gwes/metrics.h"
#include "kernel/scheduler/platform_call.h"

namespace ce::gwes {

namespace {

constexpr int kMargin = 12;
constexpr int kButtonWidth = 64;
constexpr int kButtonHeight = 22;
constexpr int kButtonGap = 8;
constexpr int kMinTextWidth = 120;
// Of the screen's width, what the text may take before it wraps.
constexpr int kMaxTextWidthPercent = 75;

struct ButtonSpec {
  int id;
  const char16_t* text;
};

std::vector<ButtonSpec> buttonsFor(UINT type) {
  // The low four bits select the button set; a set not listed here falls back to a single OK.
  switch (type & 0x0F) {
    case MB_OKCANCEL:
      return {{IDOK, u"OK"}, {IDCANCEL, u"Cancel"}};
    case MB_YESNO:
      return {{IDYES, u"Yes"}, {IDNO, u"No"}};
    default:
      return {{IDOK, u"OK"}};
  }
}

// Lines end at line feeds, and past `maxWidth` at the last space that fits, which goes; a
// word wider than that keeps a line of its own.
std::vector<std::u16string> wrappedLines(std::u16string_view text, int maxWidth, int fontHeight) {
  auto fits = [&](std::u16string_view line) {
    return draw::textExtent(line, fontHeight).cx <= maxWidth;
  };
  std::vector<std::u16string> out;
  std::u16string paragraph;
  auto wrap = [&] {
    std::u16string_view rest = paragraph;
    while (!fits(rest)) {
      size_t cut = rest.rfind(u' ');
      // Moves the cut back from space to space until the text before it fits.
      while (cut != std::u16string_view::npos && cut > 0 && !fits(rest.substr(0, cut)))
        cut = rest.rfind(u' ', cut - 1);
      // No space leaves a fitting line, so the first word goes out whole although it is too wide.
      // Searching from index 1 keeps a leading space from producing an empty line.
      if (cut == 0 || cut == std::u16string_view::npos) cut = rest.find(u' ', 1);
      // A single overlong word is left; it is added below as it is.
      if (cut == std::u16string_view::npos) break;
      out.emplace_back(rest.substr(0, cut));
      // Skips the space at the cut as well, so the next line does not begin with it.
      rest.remove_prefix(cut + 1);
    }
    out.emplace_back(rest);
    paragraph.clear();
  };
  for (char16_t c : text) {
    if (c == u'\n')
      wrap();
    else if (c != u'\r')
      paragraph += c;
  }
  // The last paragraph has no line feed to end it. Empty text therefore still yields one empty
  // line.
  wrap();
  return out;
}

}  // namespace

LRESULT CALLBACK messageBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      std::vector<std::u16string> textLines;
      {
        // The lines are copied under the lock and drawn after it is released. A box whose state is
        // not attached yet draws no text.
        std::lock_guard lock(store().mutex);
        if (Window* w = findLocked(hwnd); w && w->messageBox) textLines = w->messageBox->lines;
      }
      int h = fontPixelHeight(kDefaultFontPoints);
      int lineHeight = draw::textExtent(u"Ag", h).cy;
      int y = kMargin;
      for (const auto& line : textLines) {
        // The lines are already wrapped, so the right edge only has to lie beyond them.
        RECT r{kMargin, y, 10000, y + lineHeight};
        draw::text(dc, r, line, draw::kText, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX, h);
        y += lineHeight;
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_COMMAND: {
      int id = LOWORD(wParam);
      std::lock_guard lock(store().mutex);
      Window* w = findLocked(hwnd);
      // MessageBoxW attaches the state after creating the window; a command that arrives earlier
      // is ignored.
      if (!w || !w->messageBox) return 0;
      bool known = false;
      for (const ButtonSpec& b : buttonsFor(w->messageBox->type)) known = known || b.id == id;
      // Esc on a box without Cancel closes it as its first button would.
      if (!known && id == IDCANCEL) {
        id = buttonsFor(w->messageBox->type).front().id;
        known = true;
      }
      if (known) {
        // A nonzero result is what ends the modal loop in MessageBoxW. The wake-up makes a waiting
        // loop test its condition again.
        w->messageBox->result = id;
        wakeLocked(*w);
      }
      return 0;
    }
    case WM_CLOSE:
      // Goes through WM_COMMAND instead of destroying the window, so that closing the box also
      // sets a result.
      SendMessageW(hwnd, WM_COMMAND, IDCANCEL, 0);
      return 0;
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

}  // namespace ce::gwes

using namespace ce::gwes;

// Measures the text, sizes the box around it, creates the window hidden, adds state and buttons,
// and only then shows it and runs a modal loop. Returns the id of the chosen button, or 0 if the
// window could not be created or vanished without an answer.
extern "C" int WINAPI MessageBoxW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType) {
  CE_PLATFORM_CALL("MessageBoxW");
  std::u16string text = lpText ? lpText : u"";
  std::u16string caption = lpCaption ? lpCaption : u"Error";
  ce::trace::emit("msgbox", "text=\"" + utf8(text) + "\" caption=\"" + utf8(caption) + "\"");

  int h = fontPixelHeight(kDefaultFontPoints);
  int textWidth = kMinTextWidth, lineHeight = draw::textExtent(u"Ag", h).cy;
  // On a screen 240 pixels wide the text wraps at 180.
  auto textLines =
      wrappedLines(text, GetSystemMetrics(SM_CXSCREEN) * kMaxTextWidthPercent / 100, h);
  for (const auto& line : textLines)
    textWidth = std::max<int>(textWidth, draw::textExtent(line, h).cx);
  auto buttons = buttonsFor(uType);
  // Gaps lie only between buttons: two take 2 * 64 + 8 = 136. With short text the client width is
  // then 136 + 2 * 12 = 160.
  int rowWidth = int(buttons.size()) * kButtonWidth + (int(buttons.size()) - 1) * kButtonGap;
  int clientWidth = std::max(textWidth, rowWidth) + 2 * kMargin;
  int textHeight = int(textLines.size()) * lineHeight;
  // Margins lie above the text, between text and buttons, and below the buttons. One line thus
  // needs its own height plus 58.
  int clientHeight = kMargin + textHeight + kMargin + kButtonHeight + kMargin;
  int width = clientWidth + 2 * kDialogFrame;
  int height = clientHeight + 2 * kDialogFrame + kCaptionHeight;

  HWND owner = nullptr;
  {
    std::lock_guard lock(store().mutex);
    // The parent handed in may be a child window; the box is owned by, and disables, the top-level
    // window around it.
    if (Window* o = topLevelOfLocked(findLocked(hWnd))) owner = o->hwnd;
  }
  CreateParams p;
  p.exStyle = WS_EX_TOPMOST;
  p.className = kMessageBoxClass;
  p.title = caption.c_str();
  p.style = WS_POPUP | WS_CAPTION | WS_DLGFRAME;
  p.x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
  p.y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
  p.width = width;
  p.height = height;
  p.parent = owner;
  HWND box = createWindow(p);
  if (!box) return 0;
  // Shared between the window and this function, so the result can still be read after the window
  // is destroyed.
  auto state = std::make_shared<MessageBoxState>();
  state->text = text;
  state->lines = textLines;
  state->type = uType;
  {
    std::lock_guard lock(store().mutex);
    if (Window* w = findLocked(box)) w->messageBox = state;
  }
  int x = (clientWidth - rowWidth) / 2, y = kMargin + textHeight + kMargin;
  HWND first = nullptr;
  for (const ButtonSpec& b : buttons) {
    HWND button = CreateWindowExW(
        0, u"BUTTON", b.text,
        WS_CHILD | WS_VISIBLE | WS_TABSTOP | (b.id == buttons.front().id ? BS_DEFPUSHBUTTON : 0), x,
        y, kButtonWidth, kButtonHeight, box, reinterpret_cast<HMENU>(static_cast<intptr_t>(b.id)),
        nullptr, nullptr);
    // The first button is both the default button and the one that gets the focus.
    if (!first) first = button;
    x += kButtonWidth + kButtonGap;
  }
  // An owner that was already disabled, perhaps by another dialog, must not be enabled when this
  // box closes.
  bool reenable = owner && IsWindowEnabled(owner);
  if (reenable) EnableWindow(owner, FALSE);
  ShowWindow(box, SW_SHOW);
  if (first) SetFocus(first);
  runModalLoop(box, [&] { return !IsWindow(box) || state->result != 0; });
  // Comes before the box is destroyed: a disabled owner could not take the activation back, and
  // another window would get it.
  if (reenable) EnableWindow(owner, TRUE);
  if (IsWindow(box)) DestroyWindow(box);
  return state->result;
}
