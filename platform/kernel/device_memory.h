// Memory at the same addresses in every run, for the records the platform hands a
// deliverable by address (the USB stack's function table and device records). A driver
// prints such addresses in its debug output; from here they read the same in every trace,
// as a device's kernel structures would.
#pragma once
#include <cstddef>
#include <new>

namespace ce::kernel {

void* deviceAllocate(size_t bytes);
void deviceFree(void* block, size_t bytes);

template <class T>
struct DeviceAllocator {
  using value_type = T;
  DeviceAllocator() = default;
  template <class U>
  DeviceAllocator(const DeviceAllocator<U>&) {}
  T* allocate(size_t n) { return static_cast<T*>(deviceAllocate(n * sizeof(T))); }
  void deallocate(T* p, size_t n) { deviceFree(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const DeviceAllocator<U>&) const {
    return true;
  }
};

}  // namespace ce::kernel
