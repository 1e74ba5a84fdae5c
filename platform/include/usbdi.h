// The USB client-driver interface: descriptors, the device/configuration/interface/
// endpoint records, setup packets, driver settings, transfer flags and the function
// table that the USB stack hands to a client's USBDeviceAttach.
#pragma once
#include "windows.h"

// Single bits, joined with | into a transfer's dwFlags: USB_IN_TRANSFER | USB_SHORT_TRANSFER_OK is
// 0x280. The IN bit has the same value as the direction bit of bmRequestType, but the two travel
// in different arguments.
#define USB_IN_TRANSFER 0x00000080
#define USB_NO_WAIT 0x00000100
#define USB_SHORT_TRANSFER_OK 0x00000200
#define USB_START_ISOCH_ASAP 0x00000400
#define USB_COMPRESS_ISOCH 0x00000800
#define USB_SEND_TO_DEVICE 0x00001000
#define USB_SEND_TO_INTERFACE 0x00002000
#define USB_SEND_TO_ENDPOINT 0x00004000
#define USB_DONT_BLOCK_FOR_MEM 0x00008000
// OUT is the absence of the IN bit. As the value is zero, dwFlags & USB_OUT_TRANSFER is zero for
// every transfer; test USB_IN_TRANSFER to find the direction.
#define USB_OUT_TRANSFER 0x00000000

// Device notification codes.
#define USB_CLOSE_DEVICE 1

// Endpoint attributes (bmAttributes & USB_ENDPOINT_TYPE_MASK).
#define USB_ENDPOINT_TYPE_MASK 0x03
// The types number a two-bit field and are not separate flags. An interrupt endpoint's 0x03 also
// has the isochronous and bulk bits set, so mask first, then compare for equality.
#define USB_ENDPOINT_TYPE_CONTROL 0x00
#define USB_ENDPOINT_TYPE_ISOCHRONOUS 0x01
#define USB_ENDPOINT_TYPE_BULK 0x02
#define USB_ENDPOINT_TYPE_INTERRUPT 0x03
// This mask belongs to bEndpointAddress, not to bmAttributes. A set bit means IN: 0x81 is IN
// endpoint 1, 0x02 is OUT endpoint 2.
#define USB_ENDPOINT_DIRECTION_MASK 0x80

// GET_DESCRIPTOR carries the type in the high byte of wValue and an index in the low byte, so
// 0x0200 asks for the first configuration.
#define USB_DEVICE_DESCRIPTOR_TYPE 0x01
#define USB_CONFIGURATION_DESCRIPTOR_TYPE 0x02
#define USB_STRING_DESCRIPTOR_TYPE 0x03
#define USB_INTERFACE_DESCRIPTOR_TYPE 0x04
#define USB_ENDPOINT_DESCRIPTOR_TYPE 0x05
#define USB_HID_DESCRIPTOR_TYPE 0x21

// Transfer error codes reported by GetTransferStatus.
#define USB_NO_ERROR 0x00000000
// Compare these for equality, not as bits: the value 5 (not responding) contains the bits of both
// 1 (CRC) and 4 (stall).
#define USB_CRC_ERROR 0x00000001
#define USB_STALL_ERROR 0x00000004
#define USB_DEVICE_NOT_RESPONDING_ERROR 0x00000005
#define USB_DATA_UNDERRUN_ERROR 0x00000009
#define USB_CANCELED_ERROR 0x00000101
#define USB_NOT_COMPLETE_ERROR 0x00000102
#define USB_CLIENT_BUFFER_ERROR 0x00000103

#define USB_NO_INFO 0xFFFFFFFF

#ifndef RC_INVOKED

// All three are one type to the compiler, so a pipe passed where a transfer is expected still
// compiles.
typedef void* USB_HANDLE;
typedef void* USB_PIPE;
typedef void* USB_TRANSFER;

#pragma pack(push, 1)
// One-byte packing keeps the descriptors in their bus layout. A configuration is 9 bytes and an
// endpoint 7; default alignment would pad them to 10 and 8, and stepping through a raw descriptor
// block by sizeof would go astray. The 16-bit fields are little-endian on the bus, so a plain copy
// suits little-endian hosts.
typedef struct _USB_DEVICE_DESCRIPTOR {
  UCHAR bLength;
  UCHAR bDescriptorType;
  // Binary-coded decimal: 0x0110 reads as 1.10.
  USHORT bcdUSB;
  UCHAR bDeviceClass;
  UCHAR bDeviceSubClass;
  UCHAR bDeviceProtocol;
  UCHAR bMaxPacketSize0;
  USHORT idVendor;
  USHORT idProduct;
  USHORT bcdDevice;
  UCHAR iManufacturer;
  UCHAR iProduct;
  UCHAR iSerialNumber;
  UCHAR bNumConfigurations;
} USB_DEVICE_DESCRIPTOR, *PUSB_DEVICE_DESCRIPTOR;

typedef struct _USB_CONFIGURATION_DESCRIPTOR {
  UCHAR bLength;
  UCHAR bDescriptorType;
  // Counts this descriptor and those that follow it in the same block: one interface with one
  // endpoint and no class descriptor gives 9 + 9 + 7 = 25.
  USHORT wTotalLength;
  UCHAR bNumInterfaces;
  UCHAR bConfigurationValue;
  UCHAR iConfiguration;
  UCHAR bmAttributes;
  UCHAR MaxPower;
} USB_CONFIGURATION_DESCRIPTOR, *PUSB_CONFIGURATION_DESCRIPTOR;

typedef struct _USB_INTERFACE_DESCRIPTOR {
  UCHAR bLength;
  UCHAR bDescriptorType;
  UCHAR bInterfaceNumber;
  UCHAR bAlternateSetting;
  UCHAR bNumEndpoints;
  UCHAR bInterfaceClass;
  UCHAR bInterfaceSubClass;
  UCHAR bInterfaceProtocol;
  UCHAR iInterface;
} USB_INTERFACE_DESCRIPTOR, *PUSB_INTERFACE_DESCRIPTOR;

typedef struct _USB_ENDPOINT_DESCRIPTOR {
  UCHAR bLength;
  UCHAR bDescriptorType;
  UCHAR bEndpointAddress;
  UCHAR bmAttributes;
  USHORT wMaxPacketSize;
  UCHAR bInterval;
} USB_ENDPOINT_DESCRIPTOR, *PUSB_ENDPOINT_DESCRIPTOR;
typedef const USB_ENDPOINT_DESCRIPTOR* LPCUSB_ENDPOINT_DESCRIPTOR;

// The setup packet of a control transfer.
typedef struct _USB_DEVICE_REQUEST {
  UCHAR bmRequestType;
  UCHAR bRequest;
  USHORT wValue;
  USHORT wIndex;
  // The vendor transfer call takes no buffer size, so this field alone tells how many bytes
  // lpvBuffer must hold.
  USHORT wLength;
} USB_DEVICE_REQUEST, *PUSB_DEVICE_REQUEST;
typedef const USB_DEVICE_REQUEST* LPCUSB_DEVICE_REQUEST;
#pragma pack(pop)

// The records the stack builds from the descriptors. A missing list is a null pointer.
typedef struct _USB_ENDPOINT {
  DWORD dwCount;  // size of this record
  // Seven packed bytes at offset 4. The pointer after them is aligned as usual, since packing has
  // ended, so the record's size follows the host's pointer width: 16 bytes with 32-bit pointers,
  // 24 with 64-bit ones.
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
  // Use this as the loop bound for lpInterfaces. One interface with alternate settings 0 and 1
  // makes two entries here, while the descriptor's bNumInterfaces is 1.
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
  // IDs and class codes are widened to 32 bits so that USB_NO_INFO stays distinct from every real
  // value: a vendor ID of 0xFFFF is still not "any".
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

// The routine gets only the client's own parameter, neither the transfer handle nor its result.
// The parameter must therefore lead to whatever the client needs to ask for the status.
typedef DWORD(CALLBACK* LPTRANSFER_NOTIFY_ROUTINE)(LPVOID lpvNotifyParameter);
// An unplug waits for this routine to return, so a routine that blocks holds up the unplug as
// well.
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
// The size is an explicit argument here, as an interrupt transfer has no setup packet to carry it.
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
  // Clients reach the entries by their offset in the table, so reordering or inserting one breaks
  // every client built against the old layout.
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

// A client driver's attach entry, exported as "USBDeviceAttach".
typedef BOOL (*LPUSB_DEVICE_ATTACH)(USB_HANDLE hDevice, LPCUSB_FUNCS lpUsbFuncs,
                                    LPCUSB_INTERFACE lpInterface, LPCWSTR szUniqueDriverId,
                                    LPBOOL fAcceptControl, LPCUSB_DRIVER_SETTINGS lpDriverSettings,
                                    DWORD dwUnused);

#endif  // RC_INVOKED
