#include "usb/function_table.h"

#include "kernel/device_memory.h"
#include "kernel/scheduler/platform_call.h"
#include "usb/stack.h"

namespace ce::usb {
namespace {

constexpr uint8_t kSetFeature = 0x03;

LPCUSB_DEVICE getDeviceInfo(USB_HANDLE device) {
  CE_PLATFORM_CALL("GetDeviceInfo");
  return Stack::instance().getDeviceInfo(device);
}

USB_PIPE openPipe(USB_HANDLE device, LPCUSB_ENDPOINT_DESCRIPTOR endpoint) {
  CE_PLATFORM_CALL("OpenPipe");
  return Stack::instance().openPipe(device, endpoint);
}

BOOL closePipe(USB_PIPE pipe) {
  CE_PLATFORM_CALL("ClosePipe");
  return Stack::instance().closePipe(pipe);
}

USB_TRANSFER issueVendorTransfer(USB_HANDLE device, LPTRANSFER_NOTIFY_ROUTINE routine, LPVOID param,
                                 DWORD flags, LPCUSB_DEVICE_REQUEST header, LPVOID buffer,
                                 ULONG /*physicalAddress*/) {
  CE_PLATFORM_CALL("IssueVendorTransfer");
  // Checked here because the header is read here; the other arguments go to the stack unchecked.
  if (!header) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The request is copied field by field, so the stack gets its own Setup rather than the caller's
  // pointer.
  const Setup setup{header->bmRequestType, header->bRequest, header->wValue, header->wIndex,
                    header->wLength};
  return Stack::instance().issueControl(device, routine, param, flags, setup, buffer,
                                        "IssueVendorTransfer");
}

USB_TRANSFER issueInterruptTransfer(USB_PIPE pipe, LPTRANSFER_NOTIFY_ROUTINE routine, LPVOID param,
                                    DWORD flags, DWORD length, LPVOID buffer,
                                    ULONG /*physicalAddress*/) {
  CE_PLATFORM_CALL("IssueInterruptTransfer");
  return Stack::instance().issueInterrupt(pipe, routine, param, length, buffer);
}

BOOL isTransferComplete(USB_TRANSFER transfer) {
  CE_PLATFORM_CALL("IsTransferComplete");
  return Stack::instance().isTransferComplete(transfer);
}

BOOL getTransferStatus(USB_TRANSFER transfer, LPDWORD bytes, LPDWORD error) {
  CE_PLATFORM_CALL("GetTransferStatus");
  return Stack::instance().getTransferStatus(transfer, bytes, error);
}

BOOL closeTransfer(USB_TRANSFER transfer) {
  CE_PLATFORM_CALL("CloseTransfer");
  return Stack::instance().closeTransfer(transfer);
}

// A standard SET_FEATURE to the device, interface or endpoint the flags name. Like every
// transfer it is the client's until the client closes it.
USB_TRANSFER setFeature(USB_HANDLE device, LPTRANSFER_NOTIFY_ROUTINE routine, LPVOID param,
                        DWORD flags, WORD feature, UCHAR index) {
  CE_PLATFORM_CALL("SetFeature");
  // The recipient makes up the whole request type, since a standard request to the device has its
  // type and direction bits zero. If both flags are set, the endpoint wins, being tested last.
  uint8_t recipient = 0x00;
  if (flags & USB_SEND_TO_INTERFACE) recipient = 0x01;
  if (flags & USB_SEND_TO_ENDPOINT) recipient = 0x02;
  // For an endpoint, feature 0 and index 0x81, the setup bytes are 02 03 00 00 81 00 00 00.
  const Setup setup{recipient, kSetFeature, feature, index, 0};
  // The request has no data and its direction bit is zero, so the flag for an inward transfer is
  // cleared to agree with it.
  return Stack::instance().issueControl(device, routine, param, flags & ~USB_IN_TRANSFER, setup,
                                        nullptr, "SetFeature");
}

BOOL registerNotificationRoutine(USB_HANDLE device, LPDEVICE_NOTIFY_ROUTINE routine, LPVOID param) {
  CE_PLATFORM_CALL("RegisterNotificationRoutine");
  return Stack::instance().registerNotification(device, routine, param);
}

// Filled by position, so the order must be that of USB_FUNCS. The compiler does not catch every
// slip: isTransferComplete and closeTransfer have the same signature and could be swapped
// unnoticed.
const USB_FUNCS kFunctions = {
    sizeof(USB_FUNCS),
    getDeviceInfo,
    openPipe,
    closePipe,
    issueVendorTransfer,
    issueInterruptTransfer,
    isTransferComplete,
    getTransferStatus,
    closeTransfer,
    setFeature,
    registerNotificationRoutine,
};

}  // namespace

// The table is copied into device memory on the first call, and the static pointer makes later
// calls return the same address. The block is not freed here, so drivers can keep the pointer.
LPCUSB_FUNCS functionTable() {
  // In the device's memory, so its address reads the same in every run.
  static const USB_FUNCS* table =
      new (ce::kernel::deviceAllocate(sizeof(USB_FUNCS))) USB_FUNCS(kFunctions);
  return table;
}

}  // namespace ce::usb
