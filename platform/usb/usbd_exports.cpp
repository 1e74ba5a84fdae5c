// USBD.DLL, built into the platform: client drivers register themselves through it.
#include <set>
#include <mutex>

#include <ce/image.h>
#include <windows.h>
#include <usbdi.h>

#include "kernel/scheduler/platform_call.h"
#include "usb/client_lookup.h"

namespace ce::usb {
namespace {

std::mutex registeredMutex;
// The set is built on the first call, so its use does not depend on the order of static
// initialisation. Hold registeredMutex for as long as the returned reference is used.
std::set<std::u16string>& registeredIds() {
  static std::set<std::u16string> ids;
  return ids;
}

BOOL RegisterClientDriverID(LPCWSTR uniqueDriverId) {
  CE_PLATFORM_CALL("RegisterClientDriverID");
  if (!uniqueDriverId || !*uniqueDriverId) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard lock(registeredMutex);
  // Registering the same ID again leaves one entry and still succeeds.
  registeredIds().insert(uniqueDriverId);
  return TRUE;
}

// Writes HKLM\Drivers\USB\LoadClients\<ids>\<device class>\<interface class>\<client>
// with "DLL" = the driver file. The release number takes no part in the path.
BOOL RegisterClientSettings(LPCWSTR driverLibFile, LPCWSTR uniqueDriverId, LPCWSTR /*reserved*/,
                            LPCUSB_DRIVER_SETTINGS settings) {
  CE_PLATFORM_CALL("RegisterClientSettings");
  // dwCount must equal the structure's size exactly, since the fields read below rely on that
  // layout.
  if (!driverLibFile || !uniqueDriverId || !*uniqueDriverId || !settings ||
      settings->dwCount != sizeof(USB_DRIVER_SETTINGS)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::u16string path = clientKeyPath(
      settings->dwVendorId, settings->dwProductId, settings->dwDeviceClass,
      settings->dwDeviceSubClass, settings->dwDeviceProtocol, settings->dwInterfaceClass,
      settings->dwInterfaceSubClass, settings->dwInterfaceProtocol, uniqueDriverId);
  HKEY key = nullptr;
  DWORD disposition = 0;
  // An existing key is opened rather than refused, so registering again overwrites its "DLL"
  // value. Registry calls return their error code, which is why it is copied into the last error
  // by hand.
  LONG result = RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                nullptr, &key, &disposition);
  if (result != ERROR_SUCCESS) {
    SetLastError(static_cast<DWORD>(result));
    return FALSE;
  }
  // REG_SZ data is counted in bytes with the terminating null: a name of 7 characters gives (7 +
  // 1) * 2 = 16.
  const DWORD bytes = static_cast<DWORD>((lstrlenW(driverLibFile) + 1) * sizeof(WCHAR));
  result =
      RegSetValueExW(key, u"DLL", 0, REG_SZ, reinterpret_cast<const BYTE*>(driverLibFile), bytes);
  // Closing before the result is tested releases the key on both paths.
  RegCloseKey(key);
  if (result != ERROR_SUCCESS) {
    SetLastError(static_cast<DWORD>(result));
    return FALSE;
  }
  return TRUE;
}

// The initialiser exists for its side effect: it registers the DLL's exports during static
// initialisation.
const bool registered = [] {
  ce::image::registerBuiltin(
      u"USBD.DLL", {{"RegisterClientDriverID", reinterpret_cast<void*>(&RegisterClientDriverID)},
                    {"RegisterClientSettings", reinterpret_cast<void*>(&RegisterClientSettings)}});
  return true;
}();

}  // namespace
}  // namespace ce::usb
