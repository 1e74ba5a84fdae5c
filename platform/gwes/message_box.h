// What a message box window keeps.
#pragma once
#include <string>
#include <vector>

#include <windows.h>

namespace ce::gwes {

struct MessageBoxState {
  std::u16string text;
  std::vector<std::u16string> lines;  // the text as laid out, wrapped to the box
  UINT type = MB_OK;
  int result = 0;  // the button that closed it
};

}  // namespace ce::gwes
