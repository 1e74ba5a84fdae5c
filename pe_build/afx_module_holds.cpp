// A Windows build's side of the class library: the system says which module holds an
// address.
#include "afx_library.h"

namespace ce::afx {

bool moduleHolds(HMODULE module, const void* address) {
  HMODULE holder = nullptr;
  return GetModuleHandleExW(
             GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
             static_cast<LPCWSTR>(address), &holder) &&
         holder == module;
}

}  // namespace ce::afx
