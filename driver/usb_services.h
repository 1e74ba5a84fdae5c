// How the driver calls the USB stack: the transfer flags of each request and the
// attach-time feature request.
#pragma once
#include <usbdi.h>

// Interrupt IN report transfers: in, do not wait, short transfer allowed.
#define TAVRIN_REPORT_TRANSFER_FLAGS (USB_IN_TRANSFER | USB_NO_WAIT | USB_SHORT_TRANSFER_OK)
// HID SET_REPORT: out, short transfer allowed.
#define TAVRIN_COMMAND_TRANSFER_FLAGS USB_SHORT_TRANSFER_OK
// HID GET_REPORT: in, short transfer allowed, to the interface.
#define TAVRIN_REPLY_TRANSFER_FLAGS \
  (USB_IN_TRANSFER | USB_SHORT_TRANSFER_OK | USB_SEND_TO_INTERFACE)
// SET_FEATURE at attach: to the device, do not wait.
#define TAVRIN_FEATURE_FLAGS (USB_SEND_TO_DEVICE | USB_NO_WAIT)
#define TAVRIN_FEATURE_SELECTOR 1
#define TAVRIN_FEATURE_INDEX 0

// Longest interrupt transfer: the report buffer.
#define TAVRIN_REPORT_BUFFER_SIZE 8
