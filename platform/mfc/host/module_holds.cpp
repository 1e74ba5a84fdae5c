// The emulated device's side of the class library: a program's module is a host shared
// object, and the kernel knows which one holds an address.
#include "kernel/modules.h"
#include "mfc/afx_library.h"

namespace ce::afx {

bool moduleHolds(HMODULE module, const void* address) {
  auto found = ce::kernel::findModule(module);
  std::lock_guard guard(ce::kernel::moduleLock());
  return found && ce::kernel::holds(*found, address);
}

}  // namespace ce::afx
