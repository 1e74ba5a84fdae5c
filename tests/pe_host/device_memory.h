// The device's memory: the records the USB stack hands the driver lie at 0x10000000 and up,
// where cesim puts its own, so the addresses the driver prints are read as such (the
// comparison with cesim treats a number in this range as an address of a record).
#pragma once
#include <cstddef>
#include <cstdint>

namespace pe_host {

constexpr uintptr_t kDeviceMemoryBase = 0x10000000;
constexpr size_t kDeviceMemorySize = 1 << 20;

// Reserved before any module loads, so no module lands there; false when it is taken.
bool reserveDeviceMemory();
// Zeroed, 16-byte aligned; the arena starts again at each plug, so a plug's records lie at
// the same addresses in every run.
void* deviceAllocate(size_t bytes);
void resetDeviceMemory();

}  // namespace pe_host
