#include "device_manager.h"

#include <map>
#include <memory>
#include <mutex>

#include "ce_behaviour.h"
#include "client_module.h"

namespace pe_host {
namespace {

typedef DWORD (*InitEntry)(DWORD);
typedef BOOL (*DeinitEntry)(DWORD);
typedef DWORD (*OpenEntry)(DWORD, DWORD, DWORD);
typedef BOOL (*CloseEntry)(DWORD);
typedef BOOL (*IoControlEntry)(DWORD, DWORD, PBYTE, DWORD, PBYTE, DWORD, PDWORD);

// The module goes with the last holder: the device manager while the device is active, each
// handle opened on it, and each call in flight.
struct StreamDevice {
  ~StreamDevice() {
    if (module != nullptr) FreeLibrary(module);
  }
  std::wstring name;
  bool present = true;  // false once deactivated: its handles reach the driver no more
  HMODULE module = nullptr;
  InitEntry init = nullptr;
  DeinitEntry deinit = nullptr;
  OpenEntry open = nullptr;
  CloseEntry close = nullptr;
  IoControlEntry ioControl = nullptr;
  DWORD context = 0;
};

struct OpenDevice {
  std::shared_ptr<StreamDevice> device;
  DWORD context = 0;
};

std::mutex gLock;
std::map<std::wstring, std::shared_ptr<StreamDevice>> gByName;
std::map<uintptr_t, std::shared_ptr<StreamDevice>> gActive;  // by ActivateDevice's handle
std::map<uintptr_t, OpenDevice> gOpen;
uintptr_t gNextHandle = 0x4000;

HANDLE newHandle() {
  gNextHandle += 4;
  return reinterpret_cast<HANDLE>(gNextHandle);
}

HANDLE fail(DWORD error) {
  SetLastError(error);
  return nullptr;
}

bool readString(HKEY key, LPCWSTR name, std::wstring& out) {
  DWORD type = 0;
  DWORD size = 0;
  if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
      type != REG_SZ)
    return false;
  std::wstring buffer(size / 2 + 1, L'\0');
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(&buffer[0]), &size) !=
      ERROR_SUCCESS)
    return false;
  out = buffer.c_str();
  return true;
}

bool readIndex(HKEY key, DWORD& index, bool& present) {
  DWORD type = 0;
  DWORD size = sizeof index;
  const LONG rc =
      RegQueryValueExW(key, L"Index", nullptr, &type, reinterpret_cast<LPBYTE>(&index), &size);
  present = rc != ERROR_FILE_NOT_FOUND;
  return !present || (rc == ERROR_SUCCESS && type == REG_DWORD && size == sizeof index);
}

bool validPrefix(const std::wstring& prefix) {
  if (prefix.size() != 3) return false;
  for (wchar_t c : prefix)
    if (!((c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'))) return false;
  return true;
}

template <class Entry>
void resolve(HMODULE module, const std::wstring& prefix, const char* suffix, Entry& entry) {
  std::string name(prefix.begin(), prefix.end());
  name += suffix;
  entry = reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(module, name.c_str())));
}

// Under gLock: the name for the key's index, or the first free one.
bool reserveName(const std::shared_ptr<StreamDevice>& device, const std::wstring& prefix,
                 DWORD index, bool indexGiven) {
  for (DWORD i = indexGiven ? index : 1; i <= 9; ++i) {
    device->name = prefix + static_cast<wchar_t>(L'0' + i) + L":";
    if (gByName.emplace(device->name, device).second) return true;
    if (indexGiven) return false;
  }
  return false;
}

void unreserve(const StreamDevice& device) {
  std::lock_guard<std::mutex> hold(gLock);
  gByName.erase(device.name);
}

}  // namespace

HANDLE activateDevice(LPCWSTR keyPath, DWORD clientInfo) {
  HKEY key;
  const LONG rc = ceRegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_READ, &key);
  if (rc != ERROR_SUCCESS) return fail(static_cast<DWORD>(rc));
  std::wstring dll, prefix;
  DWORD index = 0;
  bool indexGiven = false;
  const bool complete = readString(key, L"DLL", dll) && readString(key, L"Prefix", prefix) &&
                        readIndex(key, index, indexGiven);
  RegCloseKey(key);
  if (!complete || !validPrefix(prefix) || index > 9) return fail(ERROR_INVALID_PARAMETER);

  auto device = std::make_shared<StreamDevice>();
  {
    std::lock_guard<std::mutex> hold(gLock);
    if (!reserveName(device, prefix, index, indexGiven)) return fail(ERROR_ALREADY_EXISTS);
  }
  device->module = loadClientModule(dll);
  if (device->module == nullptr) {
    const DWORD error = GetLastError();
    unreserve(*device);
    return fail(error);
  }
  resolve(device->module, prefix, "_Init", device->init);
  resolve(device->module, prefix, "_Deinit", device->deinit);
  resolve(device->module, prefix, "_Open", device->open);
  resolve(device->module, prefix, "_Close", device->close);
  resolve(device->module, prefix, "_IOControl", device->ioControl);
  if (!device->init || !device->deinit || !device->open || !device->close || !device->ioControl) {
    unreserve(*device);
    return fail(ERROR_PROC_NOT_FOUND);
  }
  device->context = device->init(clientInfo);
  if (device->context == 0) {
    unreserve(*device);
    return fail(ERROR_GEN_FAILURE);
  }
  std::lock_guard<std::mutex> hold(gLock);
  HANDLE handle = newHandle();
  gActive[reinterpret_cast<uintptr_t>(handle)] = device;
  return handle;
}

BOOL deactivateDevice(HANDLE handle) {
  std::shared_ptr<StreamDevice> device;
  {
    std::lock_guard<std::mutex> hold(gLock);
    auto it = gActive.find(reinterpret_cast<uintptr_t>(handle));
    if (it == gActive.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    device = it->second;
    gActive.erase(it);
    gByName.erase(device->name);
    device->present = false;
  }
  device->deinit(device->context);
  return TRUE;
}

HANDLE openStreamDevice(const std::wstring& name) {
  std::shared_ptr<StreamDevice> device;
  {
    std::lock_guard<std::mutex> hold(gLock);
    auto it = gByName.find(name);
    if (it != gByName.end()) device = it->second;
  }
  if (!device || device->context == 0) {
    SetLastError(ERROR_DEV_NOT_EXIST);
    return INVALID_HANDLE_VALUE;
  }
  SetLastError(ERROR_SUCCESS);
  const DWORD context = device->open(device->context, GENERIC_READ | GENERIC_WRITE, 0);
  if (context == 0) {
    if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_GEN_FAILURE);
    return INVALID_HANDLE_VALUE;
  }
  std::lock_guard<std::mutex> hold(gLock);
  HANDLE handle = newHandle();
  gOpen[reinterpret_cast<uintptr_t>(handle)] = OpenDevice{device, context};
  return handle;
}

BOOL streamIoControl(HANDLE open, DWORD code, LPVOID in, DWORD inLength, LPVOID out,
                     DWORD outLength, LPDWORD bytes) {
  OpenDevice found;
  {
    std::lock_guard<std::mutex> hold(gLock);
    auto it = gOpen.find(reinterpret_cast<uintptr_t>(open));
    if (it == gOpen.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    found = it->second;
    if (!found.device->present) {
      SetLastError(ERROR_DEV_NOT_EXIST);
      return FALSE;
    }
  }
  DWORD scratch = 0;
  return found.device->ioControl(found.context, code, static_cast<PBYTE>(in), inLength,
                                 static_cast<PBYTE>(out), outLength, bytes ? bytes : &scratch);
}

bool closeStreamDevice(HANDLE open) {
  OpenDevice found;
  {
    std::lock_guard<std::mutex> hold(gLock);
    auto it = gOpen.find(reinterpret_cast<uintptr_t>(open));
    if (it == gOpen.end()) return false;
    found = it->second;
    gOpen.erase(it);
    if (!found.device->present) return true;
  }
  found.device->close(found.context);
  return true;
}

bool isStreamDevice(HANDLE open) {
  std::lock_guard<std::mutex> hold(gLock);
  return gOpen.count(reinterpret_cast<uintptr_t>(open)) != 0;
}

int activeStreamDevices() {
  std::lock_guard<std::mutex> hold(gLock);
  return static_cast<int>(gActive.size());
}

}  // namespace pe_host
