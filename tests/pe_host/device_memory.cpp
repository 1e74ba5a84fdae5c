#include "device_memory.h"

#include <windows.h>

#include <cstring>
#include <mutex>
#include <new>

namespace pe_host {
namespace {

std::mutex gLock;
uint8_t* gBase = nullptr;
size_t gUsed = 0;

}  // namespace

bool reserveDeviceMemory() {
  gBase = static_cast<uint8_t*>(VirtualAlloc(reinterpret_cast<void*>(kDeviceMemoryBase),
                                             kDeviceMemorySize, MEM_RESERVE | MEM_COMMIT,
                                             PAGE_READWRITE));
  return gBase != nullptr;
}

void* deviceAllocate(size_t bytes) {
  std::lock_guard<std::mutex> hold(gLock);
  const size_t size = (bytes + 15) / 16 * 16;
  if (gBase == nullptr || gUsed + size > kDeviceMemorySize) throw std::bad_alloc();
  void* block = gBase + gUsed;
  gUsed += size;
  std::memset(block, 0, size);
  return block;
}

void resetDeviceMemory() {
  std::lock_guard<std::mutex> hold(gLock);
  gUsed = 0;
}

}  // namespace pe_host
