#include "taskbar.h"

struct TaskbarState TaskbarState = {};

namespace {

bool IsEmpty(const RECT& r) {
  return r.right <= r.left || r.bottom <= r.top;
}

}  // namespace

void HideTaskbar() {
  HWND taskbar = FindWindowW(TEXT("HHTaskBar"), NULL);
  RECT rect;
  if (taskbar == NULL || !GetWindowRect(taskbar, &rect)) {
    // Without its rectangle it could not be put back: leave it where it is.
    TaskbarState.taskbarWindow = NULL;
    return;
  }
  // Already moved away by another full-screen window, of this program or of another one:
  // that is not its place. Keep what this program saved; whoever hid it brings it back.
  if (IsEmpty(rect)) return;
  TaskbarState.taskbarWindow = taskbar;
  TaskbarState.savedRect = rect;
  MoveWindow(taskbar, 0, 0, 0, 0, FALSE);
}

void RestoreTaskbar() {
  if (TaskbarState.taskbarWindow == NULL) return;
  const RECT& r = TaskbarState.savedRect;
  MoveWindow(TaskbarState.taskbarWindow, r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
  // Given back once: a later window that found it hidden by another program moves nothing.
  TaskbarState.taskbarWindow = NULL;
}
