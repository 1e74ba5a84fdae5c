#include "gwes/metrics.h"

#include <ce/screen.h>
#include <windows.h>
#include "kernel/scheduler/platform_call.h"

namespace ce::gwes {

// DejaVu Sans runs wider than the device's own face: 8 points become 10 pixels, which give
// the 6 x 13 dialog base units that dialog templates are laid out for.
int fontPixelHeight(int points) {
  if (points <= 0) points = kDefaultFontPoints;
  return (points * 10 + 4) / 8;
}

}  // namespace ce::gwes

extern "C" int WINAPI GetSystemMetrics(int nIndex) {
  CE_PLATFORM_LEAF("GetSystemMetrics");
  using namespace ce::gwes;
  switch (nIndex) {
    case SM_CXSCREEN:
      return ce::screen::width();
    case SM_CYSCREEN:
      return ce::screen::height();
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
      return 13;
    case SM_CYCAPTION:
      return kCaptionHeight;
    case SM_CXBORDER:
    case SM_CYBORDER:
      return kBorder;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
      return kDialogFrame;
    case SM_CXICON:
    case SM_CYICON:
      return kIconSize;
    case SM_CXSMICON:
    case SM_CYSMICON:
      return kSmallIconSize;
    default:
      return 0;
  }
}
