// The checked handle table. Every platform object a deliverable holds by handle (events,
// threads, registry keys, modules, stream devices and their open handles) is an entry here.
// Handle values are small non-zero integers that are never reused, so they fit in a DWORD
// and a closed handle stays invalid.
#pragma once
#include <cstdint>
#include <memory>

#include <windows.h>

namespace ce::kernel {

// What an object is, for the lookups of the wait path, which take no reference and run no
// dynamic_cast.
enum class ObjectKind : uint8_t { other, event, thread };

// Held by shared_ptr; a waitable object keeps itself alive while a wait on it runs.
class Object : public std::enable_shared_from_this<Object> {
 public:
  explicit Object(ObjectKind kind = ObjectKind::other) : kind(kind) {}
  virtual ~Object() = default;
  const ObjectKind kind;
  // CloseHandle accepts it (registry keys and modules have their own release calls).
  virtual bool closableByCloseHandle() const { return true; }
  // Counted under "handles".
  virtual bool countsAsHandle() const { return true; }
  // Runs once when the handle is removed from the table, outside the kernel lock.
  virtual void closed() {}
};

// The table is guarded by the kernel lock (waits.h), which the wait path holds as it looks
// its handles up: call insert, find and remove without it.
HANDLE insert(std::shared_ptr<Object> object);
std::shared_ptr<Object> find(HANDLE handle);
// Under the kernel lock: the object behind a handle without taking a reference, or null;
// the caller must know it stays alive meanwhile (waits.h's findWaitable says how waits do).
Object* peek(HANDLE handle);
// Remove the entry when `accept` agrees; returns it, or null when the handle is not one.
std::shared_ptr<Object> remove(HANDLE handle, bool (*accept)(const Object&));

template <class T>
std::shared_ptr<T> find(HANDLE handle) {
  return std::dynamic_pointer_cast<T>(find(handle));
}

template <class T>
std::shared_ptr<T> remove(HANDLE handle) {
  auto taken =
      remove(handle, [](const Object& o) { return dynamic_cast<const T*>(&o) != nullptr; });
  return std::static_pointer_cast<T>(taken);
}

}  // namespace ce::kernel
