// One line per control of a dialog, the same whichever window system laid it out: class
// (upper case, as class names are case-insensitive), text, style and rectangle in dialog
// units, from the pixels and the dialog's base units (the pixels of 4 horizontal and 8
// vertical dialog units).
#pragma once
#include <cctype>
#include <cstdio>
#include <string>

namespace dialog_probe {

// The dialog units of `pixels` at `basePixels` per `baseUnits` units: the whole number whose
// pixels the window system makes `pixels` (rounding to nearest), else "~" and the nearest.
inline std::string dialogUnits(int pixels, int basePixels, int baseUnits) {
  int units = (pixels * baseUnits + (pixels >= 0 ? basePixels / 2 : -basePixels / 2)) / basePixels;
  long long back =
      (static_cast<long long>(units) * basePixels + (units >= 0 ? baseUnits / 2 : -baseUnits / 2)) /
      baseUnits;
  return (back == pixels ? "" : "~") + std::to_string(units);
}

struct BaseUnits {
  int x = 1;  // pixels of 4 dialog units across
  int y = 1;  // pixels of 8 dialog units down
};

struct Control {
  std::string className;
  std::string text;
  unsigned long style = 0;
  int left = 0, top = 0, right = 0, bottom = 0;  // pixels in the dialog's client area
  int imageWidth = 0, imageHeight = 0;           // a picture control's image, in pixels
};

// A picture control (a static of style SS_BITMAP) is as large as its image, which has
// pixels, not dialog units: its line gives the image's size and its own in pixels.
inline bool isPicture(const Control& c) {
  std::string upper;
  for (char ch : c.className)
    upper += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return upper == "STATIC" && (c.style & 0x1F) == 0x0E;
}

inline std::string controlLine(Control c, BaseUnits base) {
  for (char& ch : c.className) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08lX", c.style & 0xFFFFFFFFul);
  std::string place = dialogUnits(c.left, base.x, 4) + "," + dialogUnits(c.top, base.y, 8) + ",";
  if (isPicture(c)) {
    c.text = "image " + std::to_string(c.imageWidth) + "x" + std::to_string(c.imageHeight);
    place += std::to_string(c.right - c.left) + "px," + std::to_string(c.bottom - c.top) + "px";
  } else {
    place +=
        dialogUnits(c.right - c.left, base.x, 4) + "," + dialogUnits(c.bottom - c.top, base.y, 8);
  }
  return c.className + " | " + c.text + " | " + hex + " | " + place;
}

// The dialog's own line. A desktop's window system gives every dialog WS_CLIPSIBLINGS and
// DS_3DLOOK, which no template asks for: the line leaves them out.
inline std::string dialogLine(const std::string& caption, unsigned long style, int width,
                              int height, BaseUnits base) {
  const unsigned long kAddedByTheDesktop = 0x04000000ul | 0x04ul;
  return controlLine({"DIALOG", caption, style & ~kAddedByTheDesktop, 0, 0, width, height}, base);
}

}  // namespace dialog_probe
