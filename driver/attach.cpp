// USBDeviceAttach, activation as a stream device, and the detach notification.
#include "build_identity.h"
#include "debug_print.h"
#include "instance.h"
#include "usb_services.h"
#include "utpcusb.h"

namespace {
LONG volatile gAttachCount = 0;

// The active configuration's first interface, or null when a record is missing.
LPCUSB_INTERFACE FirstInterface(LPCUSB_DEVICE device) {
  LPCUSB_CONFIGURATION config = device->lpActiveConfig;
  if (config == NULL || config->lpInterfaces == NULL || config->dwNumInterfaces == 0) return NULL;
  LPCUSB_INTERFACE usbInterface = &config->lpInterfaces[0];
  if (usbInterface->lpEndpoints == NULL || usbInterface->Descriptor.bNumEndpoints == 0) return NULL;
  return usbInterface;
}

// For failures after CreateInstance has succeeded: undoes the instance and gives the value that
// USBDeviceAttach returns.
BOOL Refuse(UTPCUSB* instance) {
  DestroyInstance(instance);
  return FALSE;
}
}  // namespace

BOOL UTPCUSB::Activate(LPCUSB_FUNCS funcs) {
#if TAVRIN_ARM_BUILD
  NKDbgPrintfW(TEXT("TAVRIN: ActivateDevice(%s)\r\n"), TAVRIN_CLIENT_KEY);
#endif
  // Known before the stream device appears: a client may use the channel at once.
  PublishFunctionTable(funcs);
  HANDLE handle = ActivateDevice(TAVRIN_CLIENT_KEY, 0);
  if (handle == NULL) {
#if TAVRIN_ARM_BUILD
    NKDbgPrintfW(TEXT("TAVRIN: Error on ActivateDevice(%s)\r\n"), TAVRIN_CLIENT_KEY);
#else
    NKDbgPrintfW(TEXT("VAVADE: Error on ActivateDevice(%s)\r\n"), TAVRIN_CLIENT_KEY);
#endif
    return FALSE;
  }
  activeHandle.Write(HandleValue(handle));
  LoadSettings();
  return TRUE;
}

extern "C" BOOL USBDeviceAttach(USB_HANDLE hDevice, LPCUSB_FUNCS lpUsbFuncs,
                                LPCUSB_INTERFACE lpInterface, LPCWSTR /*szUniqueDriverId*/,
                                LPBOOL fAcceptControl, LPCUSB_DRIVER_SETTINGS /*lpDriverSettings*/,
                                DWORD /*dwUnused*/) {
  if (fAcceptControl != NULL) *fAcceptControl = FALSE;
  const DWORD count = static_cast<DWORD>(InterlockedIncrement(&gAttachCount));
  NKDbgPrintfW(TEXT("TAVRIN: Had UTPCUSB instance %d  %X...\r\n"), count, Low32(lpInterface));

  UTPCUSB* instance = NULL;
  switch (CreateInstance(hDevice, &instance)) {
    case instanceAlreadyPresent:
      // One instance serves one controller; a second one is left alone.
      return FALSE;
    case instanceOutOfMemory:
      NKDbgPrintfW(TEXT("TAVRIN: Can't create a new UTPCUSB instance...\r\n"));
      return FALSE;
    case instanceCreated:
      break;
  }
  if (!instance->Activate(lpUsbFuncs)) {
    NKDbgPrintfW(TEXT("VAvade Initial Error, Exit Now\r\n"));
    return Refuse(instance);
  }
  NKDbgPrintfW(TEXT("TAVRIN: Had UTPCUSB instance %X...\r\n"), Low32(lpUsbFuncs));

  LPCUSB_DEVICE device = lpUsbFuncs->lpGetDeviceInfo(hDevice);
  if (device == NULL) {
    NKDbgPrintfW(TEXT("!TAVRIN: Error in GetDeviceInfo()\r\n"));
    return Refuse(instance);
  }
  instance->featureTransfer = lpUsbFuncs->lpSetFeature(
      hDevice, NULL, NULL, TAVRIN_FEATURE_FLAGS, TAVRIN_FEATURE_SELECTOR, TAVRIN_FEATURE_INDEX);

  LPCUSB_INTERFACE usbInterface = FirstInterface(device);
  if (usbInterface == NULL) {
    NKDbgPrintfW(TEXT("!TAVRIN: DeviceAttach - missing descriptor information!\r\n"));
    return Refuse(instance);
  }
  if (usbInterface->Descriptor.bAlternateSetting != 0) {
    NKDbgPrintfW(TEXT("!TAVRIN:DeviceAttach Skipping alternate interface\r\n"));
    return Refuse(instance);
  }
  if (!instance->StartReportPump(usbInterface)) return Refuse(instance);

  lpUsbFuncs->lpRegisterNotificationRoutine(hDevice, OnDeviceNotification, instance);
  if (fAcceptControl != NULL) *fAcceptControl = TRUE;
  return TRUE;
}

// Destroys the instance given at registration when the device closes, so its pointer is invalid
// afterwards. Other codes are left alone and return FALSE.
BOOL CALLBACK OnDeviceNotification(LPVOID instance, DWORD code, LPDWORD*, LPDWORD*, LPDWORD*,
                                   LPDWORD*) {
  if (code != USB_CLOSE_DEVICE) return FALSE;
  DestroyInstance(static_cast<UTPCUSB*>(instance));
  return TRUE;
}
