// Host side of the window system: what cesim looks at and the shell it starts.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <windows.h>

namespace ce::windows {

struct Info {
  HWND hwnd;
  HWND parent;
  std::u16string className;
  std::u16string title;
  RECT rect;  // screen coordinates
  bool visible;
};

// Every window, topmost first.
std::vector<Info> list();
// A window whose title or class is `name` exists.
bool exists(std::u16string_view name);
// The middle of the topmost visible button (or caption button, e.g. "OK") with this text.
std::optional<POINT> buttonCenter(std::u16string_view text);
// The texts of the buttons buttonCenter would find, topmost first, each once.
std::vector<std::u16string> buttonTexts();
// The text of the topmost message box on screen.
std::optional<std::u16string> messageBoxText();

// Start the shell: its thread, and the taskbar window "HHTaskBar" along the bottom
// unless `taskbar` is false.
void startShell(bool taskbar);
void stopShell();

// Every program a person starts from the taskbar's Start menu, by its CE path
// ("\Storage Card\Setup\Ordane.exe", as `run` takes it). Called on the shell's thread as soon
// as the program's thread is started (before its first window), and not for a start that
// failed. The shell waits for it, so keep it short and let it wait for nothing of the device.
// Returns the function that removes it (not to be called from the observer); once that has
// returned, the observer is not called again.
std::function<void()> observeStartMenuRuns(
    std::function<void(const std::u16string& cePath)> observer);

// Where a button pressed now at a screen pixel would go: the top-level window and, inside
// it, the window that takes the press (the deepest visible enabled one of its client area, or
// the window holding the pointer capture); `caption` when it is the top window's caption or
// frame. Nullopt where no window is.
struct Press {
  Info top;
  Info target;
  bool caption = false;
};
std::optional<Press> pressAt(int x, int y);

// A button the taskbar shows for a program's window, and where it is on the screen.
struct TaskbarButton {
  HWND window;
  std::u16string title;
  RECT rect;
};
// The taskbar's buttons, left to right: one per visible top-level window with a caption and
// no owner.
std::vector<TaskbarButton> taskbarButtons();

// Every pointer event as the window system receives it (flags, screen pixel x, y).
std::function<void()> observePointer(std::function<void(DWORD flags, int x, int y)> observer);

// A key press through keybd_event: "L", "Esc", "Enter", "Tab", "Space", "F4", "/",
// with "Alt+", "Shift+" or "Ctrl+" in front. False with a message for an unknown key.
bool pressKey(std::string_view keys, std::string& error);
// Block until every pointer and key event given so far has become window messages.
void waitInputProcessed();

}  // namespace ce::windows
