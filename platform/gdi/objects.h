// GDI objects behind checked handles: pens, brushes, fonts, bitmaps, icons and DCs.
// One lock guards them all; a handle is never reused, so a stale one is refused.
#pragma once
#include <cstdint>
#include <mutex>
#include <variant>
#include <vector>

#include <windows.h>

#include "gdi/region.h"
#include "gdi/surface.h"

namespace ce::gdi {

constexpr int kMaxPenWidth = 1024;

struct Pen {
  int style = PS_SOLID;
  int width = 1;
  COLORREF colour = 0;
};

struct Brush {
  bool hollow = false;
  COLORREF colour = 0;
};

struct Font {
  int pixelHeight = 0;  // the em size in pixels
  bool bold = false;
};

struct Bitmap {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB, top row first

  Surface surface() { return Surface{pixels.data(), width, height}; }
};

struct Icon {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> argb;  // 0xAARRGGBB, straight alpha, top row first
};

struct DeviceContext {
  bool window = false;  // from createWindowDC; otherwise a memory DC drawing into `bitmap`
  POINT origin{};       // screen position of the logical (0, 0), window DCs only
  Region visible;       // screen rectangles it may draw into, window DCs only
  HGDIOBJ pen = nullptr;
  HGDIOBJ brush = nullptr;
  HGDIOBJ font = nullptr;
  HGDIOBJ bitmap = nullptr;
  COLORREF textColour = RGB(0, 0, 0);
  COLORREF bkColour = RGB(255, 255, 255);
  int bkMode = OPAQUE;
  POINT position{};
};

struct Object {
  std::variant<Pen, Brush, Font, Bitmap, Icon, DeviceContext> value;
  bool stock = false;
  int selections = 0;  // DCs that have it selected
};

// Every function below needs this lock held.
std::unique_lock<std::mutex> lockObjects();

// Adds an object and counts it ("dcs" for DCs, "gdi-objects" for the rest).
HGDIOBJ insertObject(Object object);
Object* findObject(HGDIOBJ handle);
// Removes and uncounts a live, non-stock object.
void eraseObject(HGDIOBJ handle);

template <class T>
T* findAs(HGDIOBJ handle) {
  Object* object = findObject(handle);
  return object ? std::get_if<T>(&object->value) : nullptr;
}

// Stock objects by GetStockObject index; kDefaultBitmap is a memory DC's first bitmap.
constexpr int kDefaultBitmap = -1;
HGDIOBJ stockObject(int index);

}  // namespace ce::gdi
