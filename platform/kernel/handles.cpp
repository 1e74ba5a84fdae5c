#include "kernel/handles.h"

#include <ce/live_counts.h>

#include <mutex>
#include <unordered_map>

#include "kernel/scheduler/platform_call.h"
#include "kernel/waits.h"

namespace ce::kernel {
namespace {

// Under kernelLock: the wait path, which holds it for the objects' states anyway, looks its
// handles up with no second lock.
struct Table {
  std::unordered_map<uint32_t, std::shared_ptr<Object>> entries;
  uint32_t next = 0x10;
};

Table& table() {
  // Never destroyed: detached platform threads and handles released at exit still use it.
  static Table& t = *new Table;
  return t;
}

// Values above 0x7FFFFFFF are left to the registry's predefined keys and pseudo handles.
bool valueOf(HANDLE handle, uint32_t& value) {
  auto raw = reinterpret_cast<uintptr_t>(handle);
  // The range is checked before narrowing, or 0x100000010 would pass for handle 0x10.
  if (raw == 0 || raw > 0x7FFFFFFF) return false;
  value = static_cast<uint32_t>(raw);
  return true;
}

// Under kernelLock: the entry of a handle, or null.
const std::shared_ptr<Object>* entryOf(Table& t, HANDLE handle) {
  uint32_t value;
  if (!valueOf(handle, value)) return nullptr;
  auto it = t.entries.find(value);
  return it == t.entries.end() ? nullptr : &it->second;
}

}  // namespace

HANDLE insert(std::shared_ptr<Object> object) {
  if (object->countsAsHandle()) ce::live::adjust("handles", 1);
  Table& t = table();
  std::lock_guard guard(kernelLock());
  uint32_t value = t.next;
  t.next += 4;
  t.entries.emplace(value, std::move(object));
  return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(value));
}

std::shared_ptr<Object> find(HANDLE handle) {
  std::lock_guard guard(kernelLock());
  const std::shared_ptr<Object>* entry = entryOf(table(), handle);
  return entry ? *entry : nullptr;
}

Object* peek(HANDLE handle) {
  const std::shared_ptr<Object>* entry = entryOf(table(), handle);
  return entry ? entry->get() : nullptr;
}

std::shared_ptr<Object> remove(HANDLE handle, bool (*accept)(const Object&)) {
  uint32_t value;
  if (!valueOf(handle, value)) return nullptr;
  std::shared_ptr<Object> taken;
  {
    Table& t = table();
    std::lock_guard guard(kernelLock());
    auto it = t.entries.find(value);
    if (it == t.entries.end() || !accept(*it->second)) return nullptr;
    taken = std::move(it->second);
    t.entries.erase(it);
  }
  if (taken->countsAsHandle()) ce::live::adjust("handles", -1);
  taken->closed();
  return taken;
}

}  // namespace ce::kernel

extern "C" BOOL WINAPI CloseHandle(HANDLE hObject) {
  CE_PLATFORM_CALL("CloseHandle");
  auto taken = ce::kernel::remove(
      hObject, [](const ce::kernel::Object& o) { return o.closableByCloseHandle(); });
  if (!taken) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}
