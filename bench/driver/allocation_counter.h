// Counts heap allocations of the whole process while switched on: malloc and friends
// and the global operator new are replaced by counting wrappers around the C library's
// own allocator. Allocations made directly from code of one chosen module (its
// `new` expressions and malloc calls) are counted apart.
#pragma once
#include <cstdint>

namespace bench_driver {
void countAllocations(bool on);
uint64_t allocations();
// The module whose own allocations are counted apart: the one holding `symbol`.
bool attributeToModuleOf(const void* symbol);
uint64_t moduleAllocations();
}  // namespace bench_driver
