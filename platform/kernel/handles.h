// The checked handle table. Every platform object a deliverable holds by handle (events,
// threads, registry keys, modules, stream devices and their open handles) is an entry here.
// Handle values are small non-zero integers that are never reused, so they fit in a DWORD
// and a closed handle stays invalid.
#pragma once
#include <memory>

#include <windows.h>

namespace ce::kernel {

class Object {
 public:
  virtual ~Object() = default;
  // CloseHandle accepts it (registry keys and modules have their own release calls).
  virtual bool closableByCloseHandle() const { return true; }
  // Counted under "handles".
  virtual bool countsAsHandle() const { return true; }
  // Runs once when the handle is removed from the table, outside the table's lock.
  virtual void closed() {}
};

HANDLE insert(std::shared_ptr<Object> object);
std::shared_ptr<Object> find(HANDLE handle);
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
