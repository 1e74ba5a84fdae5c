// The USB client-driver interface that the deliverables use: the transfer flags, setup
// packets, the device/configuration/interface/endpoint records, driver settings and the
// function table that the USB stack hands to a client's USBDeviceAttach. The platform's
// usbdi.h includes it after the descriptors, and so does a desktop toolchain's build after
// its own (pe_build/include/ce_only.h): one declaration for both. It includes nothing
// itself, so that each side's windows.h and descriptors are the ones it uses.
#pragma once

#define USB_IN_TRANSFER 0x00000080
#define USB_NO_WAIT 0x00000100
#define USB_SHORT_TRANSFER_OK 0x00000200
#define USB_SEND_TO_DEVICE 0x00001000
#define USB_SEND_TO_INTERFACE 0x00002000

#define USB_NO_INFO 0xFFFFFFFF

// Device notification codes.
#define USB_CLOSE_DEVICE 1

#ifndef RC_INVOKED

typedef void* USB_HANDLE;
typedef void* USB_PIPE;
typedef void* USB_TRANSFER;
typedef const USB_ENDPOINT_DESCRIPTOR* LPCUSB_ENDPOINT_DESCRIPTOR;

#pragma pack(push, 1)
// The setup packet of a control transfer.
typedef struct _USB_DEVICE_REQUEST {
  UCHAR bmRequestType;
  UCHAR bRequest;
  USHORT wValue;
  USHORT wIndex;
  USHORT wLength;
} USB_DEVICE_REQUEST, *PUSB_DEVICE_REQUEST;
typedef const USB_DEVICE_REQUEST* LPCUSB_DEVICE_REQUEST;
#pragma pack(pop)

// The records the stack builds from the descriptors. A missing list is a null pointer.
typedef struct _USB_ENDPOINT {
  DWORD dwCount;  // size of this record
  USB_ENDPOINT_DESCRIPTOR Descriptor;
  LPCVOID lpvExtended;
} USB_ENDPOINT, *PUSB_ENDPOINT;
typedef const USB_ENDPOINT* LPCUSB_ENDPOINT;

typedef struct _USB_INTERFACE {
  DWORD dwCount;
  USB_INTERFACE_DESCRIPTOR Descriptor;
  LPCVOID lpvExtended;
  LPCUSB_ENDPOINT lpEndpoints;  // Descriptor.bNumEndpoints entries
} USB_INTERFACE, *PUSB_INTERFACE;
typedef const USB_INTERFACE* LPCUSB_INTERFACE;

typedef struct _USB_CONFIGURATION {
  DWORD dwCount;
  USB_CONFIGURATION_DESCRIPTOR Descriptor;
  LPCVOID lpvExtended;
  DWORD dwNumInterfaces;  // every interface setting, alternates included
  LPCUSB_INTERFACE lpInterfaces;
} USB_CONFIGURATION, *PUSB_CONFIGURATION;
typedef const USB_CONFIGURATION* LPCUSB_CONFIGURATION;

typedef struct _USB_DEVICE {
  DWORD dwCount;
  USB_DEVICE_DESCRIPTOR Descriptor;
  LPCUSB_CONFIGURATION lpConfigs;
  LPCUSB_CONFIGURATION lpActiveConfig;
} USB_DEVICE, *PUSB_DEVICE;
typedef const USB_DEVICE* LPCUSB_DEVICE;

// Which devices a client driver is registered for: ten 32-bit fields, USB_NO_INFO is "any".
typedef struct _USB_DRIVER_SETTINGS {
  DWORD dwCount;  // 40
  DWORD dwVendorId;
  DWORD dwProductId;
  DWORD dwReleaseNumber;
  DWORD dwDeviceClass;
  DWORD dwDeviceSubClass;
  DWORD dwDeviceProtocol;
  DWORD dwInterfaceClass;
  DWORD dwInterfaceSubClass;
  DWORD dwInterfaceProtocol;
} USB_DRIVER_SETTINGS, *PUSB_DRIVER_SETTINGS;
typedef const USB_DRIVER_SETTINGS* LPCUSB_DRIVER_SETTINGS;

typedef DWORD(CALLBACK* LPTRANSFER_NOTIFY_ROUTINE)(LPVOID lpvNotifyParameter);
typedef BOOL(CALLBACK* LPDEVICE_NOTIFY_ROUTINE)(LPVOID lpvNotifyParameter, DWORD dwCode,
                                                LPDWORD* dwInfo1, LPDWORD* dwInfo2,
                                                LPDWORD* dwInfo3, LPDWORD* dwInfo4);

typedef LPCUSB_DEVICE (*LPGET_DEVICE_INFO)(USB_HANDLE hDevice);
typedef USB_PIPE (*LPOPEN_PIPE)(USB_HANDLE hDevice,
                                LPCUSB_ENDPOINT_DESCRIPTOR lpEndpointDescriptor);
typedef BOOL (*LPCLOSE_PIPE)(USB_PIPE hPipe);
typedef USB_TRANSFER (*LPISSUE_VENDOR_TRANSFER)(USB_HANDLE hDevice,
                                                LPTRANSFER_NOTIFY_ROUTINE lpStartAddress,
                                                LPVOID lpvNotifyParameter, DWORD dwFlags,
                                                LPCUSB_DEVICE_REQUEST lpControlHeader,
                                                LPVOID lpvBuffer, ULONG uBufferPhysicalAddress);
typedef USB_TRANSFER (*LPISSUE_INTERRUPT_TRANSFER)(USB_PIPE hPipe,
                                                   LPTRANSFER_NOTIFY_ROUTINE lpStartAddress,
                                                   LPVOID lpvNotifyParameter, DWORD dwFlags,
                                                   DWORD dwBufferSize, LPVOID lpvBuffer,
                                                   ULONG uBufferPhysicalAddress);
typedef BOOL (*LPIS_TRANSFER_COMPLETE)(USB_TRANSFER hTransfer);
typedef BOOL (*LPGET_TRANSFER_STATUS)(USB_TRANSFER hTransfer, LPDWORD lpdwBytesTransferred,
                                      LPDWORD lpdwError);
typedef BOOL (*LPCLOSE_TRANSFER)(USB_TRANSFER hTransfer);
typedef USB_TRANSFER (*LPSET_FEATURE)(USB_HANDLE hDevice, LPTRANSFER_NOTIFY_ROUTINE lpStartAddress,
                                      LPVOID lpvNotifyParameter, DWORD dwFlags, WORD wFeature,
                                      UCHAR bIndex);
typedef BOOL (*LPREGISTER_NOTIFICATION_ROUTINE)(USB_HANDLE hDevice,
                                                LPDEVICE_NOTIFY_ROUTINE lpNotifyRoutine,
                                                LPVOID lpvNotifyParameter);

// The stack's function table.
typedef struct _USB_FUNCS {
  DWORD dwCount;  // size of this record
  LPGET_DEVICE_INFO lpGetDeviceInfo;
  LPOPEN_PIPE lpOpenPipe;
  LPCLOSE_PIPE lpClosePipe;
  LPISSUE_VENDOR_TRANSFER lpIssueVendorTransfer;
  LPISSUE_INTERRUPT_TRANSFER lpIssueInterruptTransfer;
  LPIS_TRANSFER_COMPLETE lpIsTransferComplete;
  LPGET_TRANSFER_STATUS lpGetTransferStatus;
  LPCLOSE_TRANSFER lpCloseTransfer;
  LPSET_FEATURE lpSetFeature;
  LPREGISTER_NOTIFICATION_ROUTINE lpRegisterNotificationRoutine;
} USB_FUNCS, *PUSB_FUNCS;
typedef const USB_FUNCS* LPCUSB_FUNCS;

// Exports of USBD.DLL, looked up by name.
typedef BOOL (*LPREGISTER_CLIENT_DRIVER_ID)(LPCWSTR szUniqueDriverId);
typedef BOOL (*LPREGISTER_CLIENT_SETTINGS)(LPCWSTR lpszDriverLibFile, LPCWSTR lpszUniqueDriverId,
                                           LPCWSTR szReserved,
                                           LPCUSB_DRIVER_SETTINGS lpDriverSettings);

#endif  // RC_INVOKED
