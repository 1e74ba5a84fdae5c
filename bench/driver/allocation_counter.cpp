/*
 * Puts counting wrappers in front of glibc's allocator for the whole process. Each allocating
 * wrapper passes its return address to count() and then forwards the request to a __libc_
 * function. count() raises one total while counting is on, and a second one when the address lies
 * in an executable range that attributeToModuleOf() collected. The totals are not reset, so a
 * caller takes the difference of two readings. The ranges are plain arrays without a lock, so
 * choose the module while counting is off.
 */
#include "allocation_counter.h"

#include <dlfcn.h>
#include <link.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <new>

extern "C" {
// These entry points bypass the malloc and free defined below; a wrapper that called malloc
// instead would recurse without end.
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* pointer);
}

namespace bench_driver {
namespace {
std::atomic<bool> gCounting{false};
std::atomic<uint64_t> gAllocations{0};
std::atomic<uint64_t> gModuleAllocations{0};
// Fixed arrays keep the ranges off the heap; executable segments past the eighth are left out.
constexpr int kMaxRanges = 8;
uintptr_t gBegin[kMaxRanges];
uintptr_t gEnd[kMaxRanges];
int gRanges = 0;

// Runs inside malloc, so nothing here may allocate.
void count(const void* caller) {
  if (!gCounting.load(std::memory_order_relaxed)) return;
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  const uintptr_t at = reinterpret_cast<uintptr_t>(caller);
  for (int i = 0; i < gRanges; ++i) {
    // The end is exclusive: for a range that begins at 0x1000 and is 0x200 long, 0x11ff counts and
    // 0x1200 does not.
    if (at >= gBegin[i] && at < gEnd[i]) gModuleAllocations.fetch_add(1, std::memory_order_relaxed);
  }
}

struct Search {
  const char* file;
  bool found;
};

int CollectRanges(dl_phdr_info* info, size_t, void* data) {
  Search* search = static_cast<Search*>(data);
  // Returning 0 lets dl_iterate_phdr go on to the next loaded object; the 1 at the end stops the
  // walk.
  if (info->dlpi_name == nullptr || std::strcmp(info->dlpi_name, search->file) != 0) return 0;
  for (int i = 0; i < info->dlpi_phnum && gRanges < kMaxRanges; ++i) {
    const ElfW(Phdr)& header = info->dlpi_phdr[i];
    // Return addresses point into code, so only loaded executable segments matter.
    if (header.p_type != PT_LOAD || (header.p_flags & PF_X) == 0) continue;
    // p_vaddr is relative to the load address: base 0x70000000 and p_vaddr 0x1000 give 0x70001000.
    gBegin[gRanges] = info->dlpi_addr + header.p_vaddr;
    gEnd[gRanges] = gBegin[gRanges] + header.p_memsz;
    ++gRanges;
  }
  search->found = true;
  return 1;
}
}  // namespace

void countAllocations(bool on) {
  gCounting = on;
}
uint64_t allocations() {
  return gAllocations.load();
}
uint64_t moduleAllocations() {
  return gModuleAllocations.load();
}

bool attributeToModuleOf(const void* symbol) {
  Dl_info info{};
  // A failed lookup returns before the reset below, so the ranges chosen earlier stay in force.
  if (dladdr(symbol, &info) == 0 || info.dli_fname == nullptr) return false;
  gRanges = 0;
  Search search{info.dli_fname, false};
  dl_iterate_phdr(CollectRanges, &search);
  return search.found && gRanges > 0;
}

}  // namespace bench_driver

// A macro, so that level 0 is the return address of the wrapper it is written in; inside a helper
// function it would point back into the wrapper.
#define CALLER __builtin_return_address(0)

extern "C" {
void* malloc(size_t size) {
  bench_driver::count(CALLER);
  return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
  bench_driver::count(CALLER);
  return __libc_calloc(count, size);
}
void* realloc(void* pointer, size_t size) {
  // Each call counts as one allocation, even when the block is resized in place.
  bench_driver::count(CALLER);
  return __libc_realloc(pointer, size);
}
void* memalign(size_t alignment, size_t size) {
  bench_driver::count(CALLER);
  return __libc_memalign(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size) {
  bench_driver::count(CALLER);
  return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, size_t alignment, size_t size) {
  bench_driver::count(CALLER);
  void* pointer = __libc_memalign(alignment, size);
  // Failure is told by the return value, and *out keeps what it held.
  if (pointer == nullptr) return ENOMEM;
  *out = pointer;
  return 0;
}
void free(void* pointer) {
  __libc_free(pointer);
}
}

// The global operator new, so that a `new` is counted where it was written.
void* operator new(size_t size) {
  // Calling __libc_malloc below, not malloc, avoids a second count with this operator as the
  // caller.
  bench_driver::count(CALLER);
  // operator new must return a non-null pointer even for size 0, while malloc(0) may return null.
  void* pointer = __libc_malloc(size == 0 ? 1 : size);
  if (pointer == nullptr) throw std::bad_alloc();
  return pointer;
}
void* operator new[](size_t size) {
  bench_driver::count(CALLER);
  void* pointer = __libc_malloc(size == 0 ? 1 : size);
  if (pointer == nullptr) throw std::bad_alloc();
  return pointer;
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  bench_driver::count(CALLER);
  return __libc_malloc(size == 0 ? 1 : size);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
  bench_driver::count(CALLER);
  return __libc_malloc(size == 0 ? 1 : size);
}
void* operator new(size_t size, std::align_val_t alignment) {
  bench_driver::count(CALLER);
  void* pointer = __libc_memalign(static_cast<size_t>(alignment), size == 0 ? 1 : size);
  if (pointer == nullptr) throw std::bad_alloc();
  return pointer;
}
void* operator new[](size_t size, std::align_val_t alignment) {
  bench_driver::count(CALLER);
  void* pointer = __libc_memalign(static_cast<size_t>(alignment), size == 0 ? 1 : size);
  if (pointer == nullptr) throw std::bad_alloc();
  return pointer;
}
// Blocks from __libc_malloc and __libc_memalign are both released by __libc_free, so every delete
// form ignores its size and alignment.
void operator delete(void* pointer) noexcept {
  __libc_free(pointer);
}
void operator delete[](void* pointer) noexcept {
  __libc_free(pointer);
}
void operator delete(void* pointer, size_t) noexcept {
  __libc_free(pointer);
}
void operator delete[](void* pointer, size_t) noexcept {
  __libc_free(pointer);
}
void operator delete(void* pointer, std::align_val_t) noexcept {
  __libc_free(pointer);
}
void operator delete[](void* pointer, std::align_val_t) noexcept {
  __libc_free(pointer);
}
void operator delete(void* pointer, size_t, std::align_val_t) noexcept {
  __libc_free(pointer);
}
void operator delete[](void* pointer, size_t, std::align_val_t) noexcept {
  __libc_free(pointer);
}
void operator delete(void* pointer, const std::nothrow_t&) noexcept {
  __libc_free(pointer);
}
void operator delete[](void* pointer, const std::nothrow_t&) noexcept {
  __libc_free(pointer);
}
