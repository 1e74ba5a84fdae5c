// Tools of the drawing operations. Pens and brushes are owned by one drawing operation: created and
// selected on construction, the previous object selected back and the own one deleted when the
// scope ends.
#pragma once
#include <windows.h>

class SelectedObject {
 public:
  SelectedObject(HDC dc, HGDIOBJ object)
      : dc_(dc), object_(object), previous_(object ? SelectObject(dc, object) : NULL) {}
  ~SelectedObject() {
    if (previous_ != NULL) SelectObject(dc_, previous_);
    if (object_ != NULL) DeleteObject(object_);
  }

 private:
  SelectedObject(const SelectedObject&);
  SelectedObject& operator=(const SelectedObject&);

  HDC dc_;
  HGDIOBJ object_;
  HGDIOBJ previous_;
};

class SelectedPen : public SelectedObject {
 public:
  SelectedPen(HDC dc, int width, COLORREF colour)
      : SelectedObject(dc, CreatePen(PS_SOLID, width, colour)) {}
};

class SelectedBrush : public SelectedObject {
 public:
  SelectedBrush(HDC dc, COLORREF colour) : SelectedObject(dc, CreateSolidBrush(colour)) {}
};

// A straight line from (x1, y1) to (x2, y2) with the pen selected in dc.
inline void DrawLine(HDC dc, int x1, int y1, int x2, int y2) {
  MoveToEx(dc, x1, y1, NULL);
  LineTo(dc, x2, y2);
}
