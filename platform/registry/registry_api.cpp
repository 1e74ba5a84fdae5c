// The registry calls. As on the device, deleting a key deletes every subkey below it, and a
// key beyond the limits of key_limits.h is not created (ERROR_INVALID_PARAMETER). When
// the hive is persisted and the file cannot be written, a change other than a creation
// stays in memory and the call returns ERROR_CANTWRITE; a creation is undone.
#include <windows.h>

#include <algorithm>
#include <cstring>

#include <ce/live_counts.h>

#include "kernel/handles.h"
#include "kernel/wide_text.h"
#include "registry/hive.h"
#include "kernel/scheduler/platform_call.h"
#include "registry/key_limits.h"

namespace ce::registry {
namespace {

// Counted under "registry-keys" from creation to RegCloseKey.
class KeyHandle : public ce::kernel::Object {
 public:
  explicit KeyHandle(std::shared_ptr<Key> k) : key(std::move(k)) {
    ce::live::adjust("registry-keys", 1);
  }
  bool closableByCloseHandle() const override { return false; }
  bool countsAsHandle() const override { return false; }
  void closed() override { ce::live::adjust("registry-keys", -1); }
  // Shared ownership keeps a deleted key in memory while handles point to it, so resolve can still
  // read its deleted mark.
  const std::shared_ptr<Key> key;
};

constexpr uintptr_t kFirstRoot = 0x80000000;

// The root handles are plain numbers, not table entries: 0x80000000 to 0x80000003 in the order of
// kRootNames, so 0x80000002 is HKEY_LOCAL_MACHINE.
bool isRoot(HKEY hKey) {
  auto raw = reinterpret_cast<uintptr_t>(hKey);
  return raw >= kFirstRoot && raw < kFirstRoot + kRootNames.size();
}

// Under the hive lock.
LONG resolve(Hive& h, HKEY hKey, std::shared_ptr<Key>& key) {
  // The root is looked up on each call, so a root handle keeps working after replaceRoots, while
  // handles into the old tree fail at the deleted test below.
  if (isRoot(hKey)) {
    key = h.roots[reinterpret_cast<uintptr_t>(hKey) - kFirstRoot];
    return ERROR_SUCCESS;
  }
  auto handle = ce::kernel::find<KeyHandle>(reinterpret_cast<HANDLE>(hKey));
  if (!handle) return ERROR_INVALID_HANDLE;
  if (handle->key->deleted) return ERROR_KEY_DELETED;
  key = handle->key;
  return ERROR_SUCCESS;
}

bool refused(const Hive& h, const Key& base, const std::vector<std::u16string_view>& parts) {
  // Empty means that no key is refused; without this test it would match the empty path of
  // HKEY_LOCAL_MACHINE itself.
  if (h.refusedKey.empty()) return false;
  size_t root;
  // The full folded path makes the answer independent of the handle the call starts from: Drivers
  // with the part USB gives the same path as the root with the parts Drivers and usb.
  std::u16string path = ce::text::folded(pathOf(base, &root));
  if (root != kLocalMachine) return false;
  for (auto part : parts) {
    if (!path.empty()) path += u'\\';
    path += ce::text::folded(part);
  }
  return path == h.refusedKey;
}

// The text form has no escape for a line break, so a name holding one would break the line it is
// written on. Characters below 0x20 include tab, CR, LF and NUL.
bool hasLineBreakOrControl(std::u16string_view name) {
  return std::any_of(name.begin(), name.end(), [](char16_t c) { return c < 0x20; });
}

// Makes a new handle on each call, even for a key that is already open; each one needs its own
// RegCloseKey.
HKEY handleFor(std::shared_ptr<Key> key) {
  return reinterpret_cast<HKEY>(ce::kernel::insert(std::make_shared<KeyHandle>(std::move(key))));
}

LONG persisted(Hive& h) {
  std::string error;
  return persist(h, error) ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

// Without a buffer the call is a size query. A 6-byte value and a 4-byte buffer give
// ERROR_MORE_DATA and the size 6, with no data copied.
LONG copyData(const Value& v, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  if (lpData && !lpcbData) return ERROR_INVALID_PARAMETER;
  if (lpType) *lpType = v.type;
  DWORD size = static_cast<DWORD>(v.data.size());
  if (!lpData) {
    if (lpcbData) *lpcbData = size;
    return ERROR_SUCCESS;
  }
  if (*lpcbData < size) {
    *lpcbData = size;
    return ERROR_MORE_DATA;
  }
  if (size) std::memcpy(lpData, v.data.data(), size);
  *lpcbData = size;
  return ERROR_SUCCESS;
}

// The count passed in includes the NUL, the count passed back does not: "USB" needs 4 and returns
// 3. When the buffer is too short, neither it nor the count changes.
LONG copyName(std::u16string_view name, LPWSTR out, LPDWORD cch) {
  if (!out || !cch) return ERROR_INVALID_PARAMETER;
  if (*cch < name.size() + 1) return ERROR_MORE_DATA;
  std::copy(name.begin(), name.end(), out);
  out[name.size()] = 0;
  *cch = static_cast<DWORD>(name.size());
  return ERROR_SUCCESS;
}

}  // namespace
}  // namespace ce::registry

using namespace ce::registry;

extern "C" {

LONG WINAPI RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, REGSAM, PHKEY phkResult) {
  CE_PLATFORM_CALL("RegOpenKeyExW");
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  Hive& h = hive();
  std::lock_guard guard(h.lock);
  std::shared_ptr<Key> key;
  if (LONG rc = resolve(h, hKey, key)) return rc;
  auto parts = splitPath(ce::text::view(lpSubKey));
  // Tested before the walk, so the refused key gives ERROR_ACCESS_DENIED whether or not it exists.
  if (refused(h, *key, parts)) return ERROR_ACCESS_DENIED;
  for (auto part : parts) {
    key = key->child(part);
    if (!key) return ERROR_FILE_NOT_FOUND;
  }
  *phkResult = handleFor(key);
  return ERROR_SUCCESS;
}

LONG WINAPI RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, LPWSTR, DWORD, REGSAM,
                            LPSECURITY_ATTRIBUTES, PHKEY phkResult, LPDWORD lpdwDisposition) {
  CE_PLATFORM_CALL("RegCreateKeyExW");
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  Hive& h = hive();
  std::lock_guard guard(h.lock);
  std::shared_ptr<Key> key;
  if (LONG rc = resolve(h, hKey, key)) return rc;
  auto parts = splitPath(ce::text::view(lpSubKey));
  // The whole path is checked before the first key is added, so a bad last part leaves nothing
  // half made.
  if (std::any_of(parts.begin(), parts.end(), hasLineBreakOrControl) ||
      !keyLimitProblem(depthOf(*key), parts).empty()) {
    return ERROR_INVALID_PARAMETER;
  }
  if (refused(h, *key, parts)) return ERROR_ACCESS_DENIED;
  // The topmost new key is enough to undo the call: with Drivers present and Drivers\USB\Hub asked
  // for, it is USB, and removing it takes Hub along. It stays null when the whole path existed,
  // and then nothing is written.
  std::shared_ptr<Key> firstCreated;
  for (auto part : parts) {
    auto next = key->child(part);
    if (!next) {
      next = key->addChild(part, key);
      if (!firstCreated) firstCreated = next;
    }
    key = next;
  }
  if (firstCreated) {
    if (LONG rc = persisted(h)) {
      // A key the hive cannot keep is not created at all.
      removeFromParent(*firstCreated);
      return rc;
    }
  }
  if (lpdwDisposition) {
    *lpdwDisposition = firstCreated ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  }
  *phkResult = handleFor(key);
  return ERROR_SUCCESS;
}

LONG WINAPI RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD, LPDWORD lpType, LPBYTE lpData,
                             LPDWORD lpcbData) {
  CE_PLATFORM_CALL("RegQueryValueExW");
  Hive& h = hive();
  std::lock_guard guard(h.lock);
  std::shared_ptr<Key> key;
  if (LONG rc = resolve(h, hKey, key)) return rc;
  const Value* v = key->values.find(ce::text::view(lpValueName));
  if (!v) return ERROR_FILE_NOT_FOUND;
  return copyData(*v, lpType, lpData, lpcbData);
}

LONG WINAPI RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData,
                           DWORD cbData) {
  CE_PLATFORM_CALL("RegSetValueExW");
  std::u16string_view name = ce::text::view(lpValueName);
  if ((!lpData && cbData) || hasLineBreakOrControl(name)) return ERROR_INVALID_PARAMETER;
  Hive& h = hive();
  std::lock_guard guard(h.lock);
  std::shared_ptr<Key> key;
  if (LONG rc = resolve(h, hKey, key)) return rc;
  Value& v = key->values.findOrAdd(name);
  v.type = dwType;
  v.data.assign(lpData, lpData + cbData);
  return persisted(h);
}

LONG WINAPI RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey) {
  CE_PLATFORM_CALL("RegDeleteKeyW");
  auto parts = splitPath(ce::text::view(lpSubKey));
  // No parts would mean hKey itself, possibly a root, which removeFromParent does not take.
  if (parts.empty()) return ERROR_INVALID_PARAMETER;
  Hive& h = hive();
  std::lock_guard guard(h.lock);
  std::shared_ptr<Key> key;
  if (LONG rc = resolve(h, hKey, key)) return rc;
  if (refused(h, *key, parts)) return ERROR_ACCESS_DENIED;
  for (auto part : parts) {
    key = key->child(part);
    if (!key) return ERROR_FILE_NOT_FOUND;
  }
  removeFromParent(*key);
  return persisted(h);
}

LONG WINAPI RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName) {
  CE_PLATFORM_CALL("RegDeleteValueW");
  Hive& h = hive();
  std::lock_guard guard(h.lock);
  std::shared_ptr<Key> key;
  if (LONG rc = resolve(h, hKey, key)) return rc;
  if (!key->values.erase(ce::text::view(lpValueName))) return ERROR_FILE_NOT_FOUND;
  return persisted(h);
}

// Does not go through resolve, so a handle to a deleted key can still be closed. The roots have no
// handle entry to free.
LONG WINAPI RegCloseKey(HKEY hKey) {
  CE_PLATFORM_CALL("RegCloseKey");
  if (isRoot(hKey)) return ERROR_SUCCESS;
  return ce::kernel::remove<KeyHandle>(reinterpret_cast<HANDLE>(hKey)) ? ERROR_SUCCESS
                                                                       : ERROR_INVALID_HANDLE;
}

LONG WINAPI RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName, LPDWORD,
                          LPWSTR lpClass, LPDWORD lpcchClass, PFILETIME) {
  CE_PLATFORM_CALL("RegEnumKeyExW");
  Hive& h = hive();
  std::lock_guard guard(h.lock);
  std::shared_ptr<Key> key;
  if (LONG rc = resolve(h, hKey, key)) return rc;
  // The index counts in the current folded order, so adding or deleting keys between calls shifts
  // it: after the subkey at index 0 is deleted, the next one is at index 0.
  if (dwIndex >= key->children.size()) return ERROR_NO_MORE_ITEMS;
  if (LONG rc = copyName(key->children[dwIndex]->name, lpName, lpcchName)) return rc;
  if (lpClass && lpcchClass && *lpcchClass > 0) lpClass[0] = 0;
  if (lpcchClass) *lpcchClass = 0;
  return ERROR_SUCCESS;
}

LONG WINAPI RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName,
                          LPDWORD, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  CE_PLATFORM_CALL("RegEnumValueW");
  Hive& h = hive();
  std::lock_guard guard(h.lock);
  std::shared_ptr<Key> key;
  if (LONG rc = resolve(h, hKey, key)) return rc;
  if (dwIndex >= key->values.size()) return ERROR_NO_MORE_ITEMS;
  const Value& v = key->values[dwIndex];
  // The name is copied first, so ERROR_MORE_DATA for the data leaves it filled in, and its count
  // then holds the length without the NUL; a caller must set the count again before a retry.
  if (LONG rc = copyName(v.name, lpValueName, lpcchValueName)) return rc;
  return copyData(v, lpType, lpData, lpcbData);
}

}  // extern "C"
