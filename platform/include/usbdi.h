// The USB stack's interface for client drivers: here the descriptors, the stack's flags and
// codes and the attach entry; in usbclient.h the records, setup packets, driver settings and
// the function table that the deliverables use, shared with the desktop toolchain's build.
#pragma once
#include "windows.h"

#define USB_START_ISOCH_ASAP 0x00000400
#define USB_COMPRESS_ISOCH 0x00000800
#define USB_SEND_TO_ENDPOINT 0x00004000
#define USB_DONT_BLOCK_FOR_MEM 0x00008000
#define USB_OUT_TRANSFER 0x00000000

// Endpoint attributes (bmAttributes & USB_ENDPOINT_TYPE_MASK).
#define USB_ENDPOINT_TYPE_MASK 0x03
#define USB_ENDPOINT_TYPE_CONTROL 0x00
#define USB_ENDPOINT_TYPE_ISOCHRONOUS 0x01
#define USB_ENDPOINT_TYPE_BULK 0x02
#define USB_ENDPOINT_TYPE_INTERRUPT 0x03
#define USB_ENDPOINT_DIRECTION_MASK 0x80

#define USB_DEVICE_DESCRIPTOR_TYPE 0x01
#define USB_CONFIGURATION_DESCRIPTOR_TYPE 0x02
#define USB_STRING_DESCRIPTOR_TYPE 0x03
#define USB_INTERFACE_DESCRIPTOR_TYPE 0x04
#define USB_ENDPOINT_DESCRIPTOR_TYPE 0x05
#define USB_HID_DESCRIPTOR_TYPE 0x21

// Transfer error codes reported by GetTransferStatus.
#define USB_NO_ERROR 0x00000000
#define USB_CRC_ERROR 0x00000001
#define USB_STALL_ERROR 0x00000004
#define USB_DEVICE_NOT_RESPONDING_ERROR 0x00000005
#define USB_DATA_UNDERRUN_ERROR 0x00000009
#define USB_CANCELED_ERROR 0x00000101
#define USB_NOT_COMPLETE_ERROR 0x00000102
#define USB_CLIENT_BUFFER_ERROR 0x00000103

#ifndef RC_INVOKED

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
#pragma pack(pop)

#endif  // RC_INVOKED

// The records, the function table and the rest of what the deliverables use.
#include "usbclient.h"

#ifndef RC_INVOKED

// A client driver's attach entry, exported as "USBDeviceAttach".
typedef BOOL (*LPUSB_DEVICE_ATTACH)(USB_HANDLE hDevice, LPCUSB_FUNCS lpUsbFuncs,
                                    LPCUSB_INTERFACE lpInterface, LPCWSTR szUniqueDriverId,
                                    LPBOOL fAcceptControl, LPCUSB_DRIVER_SETTINGS lpDriverSettings,
                                    DWORD dwUnused);

#endif  // RC_INVOKED
