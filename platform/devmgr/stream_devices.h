// Stream devices: a driver module's <Prefix>_* entry points under the name "<Prefix><Index>:".
// A device that has been deactivated stays in memory while handles refer to it; every call
// through them then fails with ERROR_DEV_NOT_EXIST. Entry calls in flight are not waited
// for, but the module stays loaded until the last of them has returned.
#pragma once
#include <memory>
#include <mutex>
#include <string>

#include "kernel/handles.h"
#include "kernel/scheduler/platform_call.h"
#include "kernel/threads.h"

namespace ce::devmgr {

struct Entries {
  DWORD (*init)(DWORD) = nullptr;
  BOOL (*deinit)(DWORD) = nullptr;
  DWORD (*open)(DWORD, DWORD, DWORD) = nullptr;
  BOOL (*close)(DWORD) = nullptr;
  DWORD (*read)(DWORD, LPVOID, DWORD) = nullptr;
  DWORD (*write)(DWORD, LPCVOID, DWORD) = nullptr;
  DWORD (*seek)(DWORD, long, DWORD) = nullptr;
  BOOL (*ioControl)(DWORD, DWORD, PBYTE, DWORD, PBYTE, DWORD, PDWORD) = nullptr;
};

struct StreamDevice {
  std::u16string name;  // "UTP1:"
  HMODULE module = nullptr;
  Entries entries;
  DWORD context = 0;  // what Init returned

  // Under devicesLock().
  bool present = false;  // initialised and not deactivated
  int callsInFlight = 0;
  bool moduleReleased = false;
};

std::mutex& devicesLock();

// Under devicesLock(): the name table. A device holds its name from before Init until it is
// deactivated.
std::shared_ptr<StreamDevice> deviceNamed(std::u16string_view name);
bool takeName(const std::shared_ptr<StreamDevice>& device);
void dropName(const StreamDevice& device);

// Finds an initialised device by name, any case.
std::shared_ptr<StreamDevice> findDevice(std::u16string_view name);

// Holds a device present for the length of one entry call.
class EntryCall {
 public:
  explicit EntryCall(std::shared_ptr<StreamDevice> device);
  ~EntryCall();
  EntryCall(const EntryCall&) = delete;
  EntryCall& operator=(const EntryCall&) = delete;
  explicit operator bool() const { return entered_; }

 private:
  std::shared_ptr<StreamDevice> device_;
  bool entered_ = false;
};

// Calls a driver's entry point for the calling thread's program: its platform calls count as
// calls from outside again, and a termination meanwhile takes effect as it returns.
template <class Entry, class... Args>
auto callEntry(Entry entry, Args... args) {
  ce::kernel::enterDriver();
  auto result = [&] {
    ce::sched::detail::CallbackScope callee;
    return entry(args...);
  }();
  ce::kernel::leaveDriver();
  return result;
}

// Under devicesLock(): once a device is gone and idle, the module to free (once), else null.
HMODULE moduleToRelease(StreamDevice& device);

}  // namespace ce::devmgr
