// What a message box window keeps.
#pragma once
#include <string>

#include <windows.h>

namespace ce::gwes {

struct MessageBoxState {
  std::u16string text;
  UINT type = MB_OK;
  int result = 0;  // the button that closed it
};

}  // namespace ce::gwes
