#include "taskbar.h"

struct TaskbarState TaskbarState = {};

void HideTaskbar() {
  TaskbarState.taskbarWindow = FindWindowW(u"HHTaskBar", nullptr);
  if (TaskbarState.taskbarWindow == nullptr) return;
  RECT rect;
  if (!GetWindowRect(TaskbarState.taskbarWindow, &rect)) {
    // Without its rectangle it could not be put back: leave it where it is.
    TaskbarState.taskbarWindow = nullptr;
    return;
  }
  TaskbarState.savedRect = rect;
  MoveWindow(TaskbarState.taskbarWindow, 0, 0, 0, 0, FALSE);
}

void RestoreTaskbar() {
  if (TaskbarState.taskbarWindow == nullptr) return;
  const RECT& r = TaskbarState.savedRect;
  MoveWindow(TaskbarState.taskbarWindow, r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
}
