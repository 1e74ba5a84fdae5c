// The capture records of the stack's transfers.
#include <ce/clock.h>

#include "usb/control_trace.h"
#include "usb/stack_entries.h"

namespace ce::usb {
namespace {

// Maps the stack's transfer errors to the status values of the capture; an error without a case of
// its own becomes kUsbmonProtocol.
int32_t usbmonStatusOf(DWORD error) {
  switch (error) {
    case USB_NO_ERROR:
      return 0;
    case USB_STALL_ERROR:
      return kUsbmonStall;
    case USB_CANCELED_ERROR:
      return kUsbmonCancelled;
    case USB_DEVICE_NOT_RESPONDING_ERROR:
      return kUsbmonNoDevice;
  }
  return kUsbmonProtocol;
}

// What a transfer's submit and complete records share.
UsbmonEvent recordOf(const TransferEntry& transfer, uint8_t address, char type) {
  UsbmonEvent event;
  // Both records carry the same id, which pairs a completion with its submission.
  event.id = transfer.captureId;
  event.type = type;
  event.transferType = transfer.type;
  event.endpoint = transfer.endpoint;
  event.device = address;
  event.interval = transfer.interval;
  event.deviceMs = ce::clock::nowMsPrecise();
  return event;
}

}  // namespace

UsbmonCapture& deviceCapture() {
  // Never destroyed: the stack's threads may still record while the process ends.
  static UsbmonCapture& capture = *new UsbmonCapture;
  return capture;
}

// Called under the stack's lock, once the request fields and captureId are filled in.
void Stack::submitRecord(const TransferEntry& transfer, uint8_t address) {
  if (!deviceCapture().isOpen()) return;
  UsbmonEvent event = recordOf(transfer, address, 'S');
  event.status = kUsbmonInProgress;
  if (transfer.type == TransferType::control) {
    event.setup = setupBytes(transfer.setup);
    // Taken from the setup packet because enumerationRequest leaves length at 0.
    event.urbLength = transfer.setup.wLength;
    if (!transfer.in) event.data = transfer.outData;
  } else {
    event.urbLength = transfer.length;
  }
  deviceCapture().write(event);
}

// Reads error, bytes and buffer, so callers set these first.
void Stack::completeRecord(const TransferEntry& transfer, uint8_t address) {
  if (!deviceCapture().isOpen()) return;
  UsbmonEvent event = recordOf(transfer, address, 'C');
  event.status = usbmonStatusOf(transfer.error);
  event.urbLength = transfer.bytes;
  // A transfer that failed or was cancelled has 0 bytes, so its buffer is not read.
  if (transfer.in && transfer.bytes) event.data = {transfer.buffer, transfer.bytes};
  deviceCapture().write(event);
}

}  // namespace ce::usb
