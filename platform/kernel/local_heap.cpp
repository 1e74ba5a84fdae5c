#include <windows.h>

#include <cstdlib>
#include "kernel/scheduler/platform_call.h"

extern "C" {

void* WINAPI LocalAlloc(UINT uFlags, SIZE_T uBytes) {
  CE_PLATFORM_LEAF("LocalAlloc");
  void* memory = (uFlags & LMEM_ZEROINIT) ? std::calloc(1, uBytes ? uBytes : 1)
                                          : std::malloc(uBytes ? uBytes : 1);
  if (!memory) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return memory;
}

void* WINAPI LocalFree(void* hMem) {
  CE_PLATFORM_LEAF("LocalFree");
  std::free(hMem);
  return nullptr;
}

}  // extern "C"
