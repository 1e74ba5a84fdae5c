// The low 32 bits of a pointer or handle, as the driver's debug lines print them with %X.
#pragma once
#include <windows.h>

inline DWORD Low32(const void* pointer) {
  return static_cast<DWORD>(reinterpret_cast<UINT_PTR>(pointer));
}
