#include "gwes/metrics.h"

#include <ce/screen.h>
#include <windows.h>

namespace ce::gwes {

int fontPixelHeight(int points) {
  if (points <= 0) points = kDefaultFontPoints;
  return (points * 96 + 36) / 72;
}

}  // namespace ce::gwes

extern "C" int WINAPI GetSystemMetrics(int nIndex) {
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
