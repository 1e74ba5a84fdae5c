// USBInstallDriver: registration with the USB stack for this build's device identity.
#include <windows.h>

#include <usbdi.h>

#include "build_identity.h"

namespace {
// GetProcAddress hands back a generic function pointer; void (*)() converts to any.
template <typename Function>
Function Lookup(HMODULE module, LPCWSTR name) {
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddressW(module, name)));
}
}  // namespace

extern "C" BOOL USBInstallDriver(LPCWSTR szDriverLibFile) {
  HMODULE usbd = LoadLibraryW(TEXT("USBD.DLL"));
  if (usbd == NULL) return FALSE;
  const LPREGISTER_CLIENT_DRIVER_ID registerId =
      Lookup<LPREGISTER_CLIENT_DRIVER_ID>(usbd, TEXT("RegisterClientDriverID"));
  const LPREGISTER_CLIENT_SETTINGS registerSettings =
      Lookup<LPREGISTER_CLIENT_SETTINGS>(usbd, TEXT("RegisterClientSettings"));
  if (registerId == NULL || registerSettings == NULL) {
    FreeLibrary(usbd);
    return FALSE;
  }
  USB_DRIVER_SETTINGS settings;
  settings.dwCount = sizeof(settings);
  settings.dwVendorId = TAVRIN_VENDOR_ID;
  settings.dwProductId = TAVRIN_PRODUCT_ID;
  settings.dwReleaseNumber = USB_NO_INFO;
  settings.dwDeviceClass = USB_NO_INFO;
  settings.dwDeviceSubClass = USB_NO_INFO;
  settings.dwDeviceProtocol = USB_NO_INFO;
  settings.dwInterfaceClass = USB_NO_INFO;
  settings.dwInterfaceSubClass = USB_NO_INFO;
  settings.dwInterfaceProtocol = USB_NO_INFO;
  if (!registerId(TAVRIN_CLIENT_NAME)) {
    FreeLibrary(usbd);
    return FALSE;
  }
  const BOOL result = registerSettings(szDriverLibFile, TAVRIN_CLIENT_NAME, NULL, &settings);
  FreeLibrary(usbd);
  return result;
}
