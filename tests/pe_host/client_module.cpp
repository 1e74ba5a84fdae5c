#include "client_module.h"

#include "ce_behaviour.h"
#include "ce_paths.h"
#include "driver_threads.h"

namespace pe_host {

HMODULE loadClientModule(const std::wstring& cePath) {
  HMODULE module = LoadLibraryW(hostPath(cePath).c_str());
  if (module != nullptr) {
    giveCeBehaviour(module);
    watchThreadsOf(module);
  }
  return module;
}

namespace {

bool firstClientUnder(const std::wstring& path, ClientKey& found) {
  HKEY key = nullptr;
  if (ceRegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
    return false;
  bool ok = false;
  WCHAR name[MAX_PATH];
  DWORD nameLength = MAX_PATH;
  if (RegEnumKeyExW(key, 0, name, &nameLength, nullptr, nullptr, nullptr, nullptr) ==
      ERROR_SUCCESS) {
    HKEY client = nullptr;
    if (ceRegOpenKeyExW(key, name, 0, KEY_READ, &client) == ERROR_SUCCESS) {
      WCHAR dll[MAX_PATH] = {};
      DWORD type = 0;
      DWORD bytes = sizeof(dll) - sizeof(WCHAR);
      if (RegQueryValueExW(client, L"DLL", nullptr, &type, reinterpret_cast<LPBYTE>(dll), &bytes) ==
              ERROR_SUCCESS &&
          type == REG_SZ) {
        found.name.assign(name, nameLength);
        found.dll = dll;
        ok = true;
      }
      RegCloseKey(client);
    }
  }
  RegCloseKey(key);
  return ok;
}

}  // namespace

bool findClient(uint16_t vendor, uint16_t product, uint16_t release, ClientKey& found) {
  const std::wstring ids = std::to_wstring(vendor) + L"_" + std::to_wstring(product);
  const std::wstring withRelease = ids + L"_" + std::to_wstring(release);
  for (const std::wstring& first : {withRelease, ids}) {
    if (firstClientUnder(L"Drivers\\USB\\LoadClients\\" + first + L"\\Default\\Default", found))
      return true;
  }
  return false;
}

}  // namespace pe_host
