// ActivateDevice and DeactivateDevice. The device key names the driver module (DLL), the
// entry-point prefix (Prefix, three letters) and the index (Index, 0 to 9; without one the
// first free index from 1). Init gets the caller's client information.
#include <ce/live_counts.h>

#include <string>

#include "devmgr/stream_devices.h"
#include "kernel/wide_text.h"
#include "kernel/scheduler/platform_call.h"

namespace ce::devmgr {
namespace {

// What an activation handle refers to. It refuses CloseHandle, so the handle is given up through
// DeactivateDevice, and it shares ownership of the device with the handles opened on it.
class ActiveDevice : public ce::kernel::Object {
 public:
  explicit ActiveDevice(std::shared_ptr<StreamDevice> d) : device(std::move(d)) {}
  bool closableByCloseHandle() const override { return false; }
  bool countsAsHandle() const override { return false; }
  const std::shared_ptr<StreamDevice> device;
};

// Asks for type and size first, then for the data. `out` changes only on success.
bool readString(HKEY key, const char16_t* name, std::u16string& out) {
  DWORD type = 0;
  DWORD size = 0;
  if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
      type != REG_SZ) {
    return false;
  }
  // The size is in bytes. The extra zeroed unit ends the text even if the value was stored without
  // its terminator: 10 bytes give a buffer of 6 units.
  std::u16string buffer(size / 2 + 1, u'\0');
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(buffer.data()), &size) !=
      ERROR_SUCCESS) {
    return false;
  }
  out = std::u16string(ce::text::view(buffer.c_str()));
  return true;
}

// Index: true with `present` false when the key has none.
bool readIndex(HKEY key, DWORD& index, bool& present) {
  DWORD type = 0;
  DWORD size = sizeof index;
  LONG rc =
      RegQueryValueExW(key, u"Index", nullptr, &type, reinterpret_cast<LPBYTE>(&index), &size);
  // Only a missing value counts as absent, and `index` then keeps the caller's 0. One of the wrong
  // type or size makes the whole read fail.
  present = rc != ERROR_FILE_NOT_FOUND;
  return !present || (rc == ERROR_SUCCESS && type == REG_DWORD && size == sizeof index);
}

bool validPrefix(std::u16string_view prefix) {
  if (prefix.size() != 3) return false;
  for (char16_t c : prefix) {
    if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'))) return false;
  }
  return true;
}

// The entry becomes null when the module has no such export; resolveEntries decides whether that
// matters.
template <class Entry>
void resolve(HMODULE module, const std::u16string& prefix, const char16_t* suffix, Entry& entry) {
  FARPROC proc = GetProcAddressW(module, (prefix + suffix).c_str());
  entry = reinterpret_cast<Entry>(reinterpret_cast<void (*)()>(proc));
}

bool resolveEntries(HMODULE module, const std::u16string& prefix, Entries& e) {
  resolve(module, prefix, u"_Init", e.init);
  resolve(module, prefix, u"_Deinit", e.deinit);
  resolve(module, prefix, u"_Open", e.open);
  resolve(module, prefix, u"_Close", e.close);
  resolve(module, prefix, u"_Read", e.read);
  resolve(module, prefix, u"_Write", e.write);
  resolve(module, prefix, u"_Seek", e.seek);
  resolve(module, prefix, u"_IOControl", e.ioControl);
  // Read, Write and Seek are optional: a driver without them still activates, and the file calls
  // answer ERROR_NOT_SUPPORTED.
  return e.init && e.deinit && e.open && e.close && e.ioControl;
}

// Under devicesLock(): reserve the device's name; false when it is in use.
bool reserveName(const std::shared_ptr<StreamDevice>& device, const std::u16string& prefix,
                 DWORD index, bool indexGiven) {
  // A given index gets a single try. Without one, 1 to 9 are tried in turn, so index 0 is used
  // only when the key asks for it.
  for (DWORD i = indexGiven ? index : 1; i <= 9; ++i) {
    device->name = prefix + static_cast<char16_t>(u'0' + i) + u":";
    if (takeName(device)) return true;
    if (indexGiven) return false;
  }
  return false;
}

DWORD fail(DWORD error) {
  SetLastError(error);
  return 0;
}

// Takes devicesLock() itself, unlike reserveName, whose caller already holds it.
void unreserve(const StreamDevice& device) {
  std::lock_guard guard(devicesLock());
  dropName(device);
}

// Reads the key, reserves the name, loads the module, resolves its entries and calls Init, in that
// order. A failure at any step undoes the earlier ones and returns 0 with the last error set.
DWORD activate(LPCWSTR keyPath, DWORD clientInfo) {
  HKEY key;
  LONG rc = RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_READ, &key);
  if (rc != ERROR_SUCCESS) return fail(static_cast<DWORD>(rc));
  std::u16string dll;
  std::u16string prefix;
  DWORD index = 0;
  bool indexGiven = false;
  bool complete = readString(key, u"DLL", dll) && readString(key, u"Prefix", prefix) &&
                  readIndex(key, index, indexGiven);
  RegCloseKey(key);
  if (!complete || !validPrefix(prefix) || index > 9) return fail(ERROR_INVALID_PARAMETER);

  auto device = std::make_shared<StreamDevice>();
  {
    // The lock covers only the reservation, not the loading or Init. The reserved name keeps a
    // second activation from taking it meanwhile.
    std::lock_guard guard(devicesLock());
    if (!reserveName(device, prefix, index, indexGiven)) return fail(ERROR_ALREADY_EXISTS);
  }
  device->module = LoadLibraryW(dll.c_str());
  if (!device->module) {
    // Saved before the cleanup, which could replace the last error.
    DWORD error = GetLastError();
    unreserve(*device);
    return fail(error);
  }
  if (!resolveEntries(device->module, prefix, device->entries)) {
    FreeLibrary(device->module);
    unreserve(*device);
    return fail(ERROR_PROC_NOT_FOUND);
  }
  // The value Init returns is the device context, later passed to Open and Deinit; 0 means that
  // the driver refused.
  device->context = callEntry(device->entries.init, clientInfo);
  if (device->context == 0) {
    FreeLibrary(device->module);
    unreserve(*device);
    return fail(ERROR_GEN_FAILURE);
  }
  {
    std::lock_guard guard(devicesLock());
    // Set only after Init has succeeded; until then the name is taken but the device is not marked
    // present.
    device->present = true;
  }
  ce::live::adjust("stream-devices", 1);
  HANDLE handle = ce::kernel::insert(std::make_shared<ActiveDevice>(device));
  return static_cast<DWORD>(reinterpret_cast<uintptr_t>(handle));
}

}  // namespace
}  // namespace ce::devmgr

using namespace ce::devmgr;

extern "C" {

HANDLE WINAPI ActivateDevice(LPCWSTR lpszDevKey, DWORD dwClientInfo) {
  CE_PLATFORM_CALL("ActivateDevice");
  if (!lpszDevKey) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // A 0 from activate becomes the null handle, with the error already set.
  return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(activate(lpszDevKey, dwClientInfo)));
}

BOOL WINAPI DeactivateDevice(HANDLE hDevice) {
  CE_PLATFORM_CALL("DeactivateDevice");
  // Takes the handle out of the table, so a second call with it ends in ERROR_INVALID_HANDLE.
  auto active = ce::kernel::remove<ActiveDevice>(hDevice);
  if (!active) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  StreamDevice& device = *active->device;
  {
    // The call keeps the module loaded through Deinit and any calls still in flight.
    EntryCall deinit(active->device);
    {
      // Withdraws the device before Deinit runs. The EntryCall above is made first, while the
      // device is still marked present.
      std::lock_guard guard(devicesLock());
      device.present = false;
      dropName(device);
    }
    ce::live::adjust("stream-devices", -1);
    // Deinit's result is not looked at: the device is already withdrawn, so the call reports
    // success.
    callEntry(device.entries.deinit, device.context);
  }
  return TRUE;
}

}  // extern "C"
