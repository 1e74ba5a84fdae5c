#include "kernel/device_memory.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <vector>

namespace ce::kernel {
namespace {

// Below what the host's loader and allocator use on 32-bit and 64-bit hosts alike, and
// outside the sanitizers' shadow memory.
constexpr uintptr_t kBase = 0x10000000;
constexpr size_t kSize = 16 << 20;
constexpr size_t kGrain = 16;

// A freed block is reused for the next request of its rounded size: the same requests give
// the same addresses.
struct Arena {
  std::mutex lock;
  uint8_t* base = nullptr;
  size_t used = 0;
  std::map<size_t, std::vector<void*>> freed;
};

Arena& arena() {
  static Arena& a = *new Arena;
  return a;
}

uint8_t* mapRegion() {
  void* at = mmap(reinterpret_cast<void*>(kBase), kSize, PROT_READ | PROT_WRITE,
                  MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
  if (at == MAP_FAILED || at != reinterpret_cast<void*>(kBase)) {
    if (at != MAP_FAILED) munmap(at, kSize);
    std::fprintf(stderr,
                 "platform: the device memory at 0x%lX is taken; the addresses a driver prints "
                 "will differ between runs\n",
                 static_cast<unsigned long>(kBase));
    at = mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (at == MAP_FAILED) throw std::bad_alloc();
  }
  return static_cast<uint8_t*>(at);
}

size_t rounded(size_t bytes) {
  return (bytes + kGrain - 1) / kGrain * kGrain;
}

}  // namespace

void* deviceAllocate(size_t bytes) {
  Arena& a = arena();
  std::lock_guard guard(a.lock);
  if (!a.base) a.base = mapRegion();
  const size_t size = rounded(bytes);
  if (auto it = a.freed.find(size); it != a.freed.end() && !it->second.empty()) {
    void* block = it->second.back();
    it->second.pop_back();
    return block;
  }
  if (a.used + size > kSize) throw std::bad_alloc();
  void* block = a.base + a.used;
  a.used += size;
  return block;
}

void deviceFree(void* block, size_t bytes) {
  if (!block) return;
  Arena& a = arena();
  std::lock_guard guard(a.lock);
  a.freed[rounded(bytes)].push_back(block);
}

}  // namespace ce::kernel
