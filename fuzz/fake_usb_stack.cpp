#include "fake_usb_stack.h"

#include <ce/trace.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "instance.h"

namespace fuzz {
namespace {

// Any non-null values: the fake never follows them.
USB_HANDLE const kDevice = reinterpret_cast<USB_HANDLE>(0x100);
USB_PIPE const kPipe = reinterpret_cast<USB_PIPE>(0x200);
USB_TRANSFER const kTransfer = reinterpret_cast<USB_TRANSFER>(0x300);

USB_ENDPOINT gEndpoint{};
USB_INTERFACE gInterface{};
// Where the last issued interrupt transfer wants its data; kept because issuing and completing are
// separate steps here.
void* gInterruptBuffer = nullptr;
DWORD gInterruptLength = 0;

USB_TRANSFER IssueVendor(USB_HANDLE, LPTRANSFER_NOTIFY_ROUTINE routine, LPVOID parameter,
                         DWORD flags, LPCUSB_DEVICE_REQUEST setup, LPVOID buffer, ULONG) {
  FakeTransfers& f = fakeTransfers();
  if (f.issueFails) return nullptr;
  if ((flags & USB_IN_TRANSFER) != 0) {
    // Exactly the length of the request: a buffer shorter than it is the driver's fault.
    auto* out = static_cast<uint8_t*>(buffer);
    // With wLength 12 and a reply of 3 bytes, nine zeros follow them.
    for (size_t i = 0; i < setup->wLength; ++i) out[i] = i < f.reply.size() ? f.reply[i] : 0;
  }
  // The routine runs before this call returns, so the caller receives a transfer that is already
  // over.
  if (routine != nullptr) routine(parameter);
  return kTransfer;
}

USB_TRANSFER IssueInterrupt(USB_PIPE, LPTRANSFER_NOTIFY_ROUTINE, LPVOID, DWORD, DWORD length,
                            LPVOID buffer, ULONG) {
  if (fakeTransfers().issueFails) return nullptr;
  gInterruptBuffer = buffer;
  gInterruptLength = length;
  return kTransfer;
}

BOOL IsComplete(USB_TRANSFER) {
  return TRUE;
}

BOOL Status(USB_TRANSFER, LPDWORD bytes, LPDWORD error) {
  // The count and error are reported as the input gives them, independent of how much data
  // completeInterrupt copied.
  const FakeTransfers& f = fakeTransfers();
  *bytes = f.interruptBytes;
  *error = f.interruptError;
  return f.statusResult;
}

BOOL CloseTransfer(USB_TRANSFER) {
  return TRUE;
}

BOOL ClosePipe(USB_PIPE) {
  return TRUE;
}

const USB_FUNCS kFuncs = [] {
  // Functions not set below stay null, so driver code that calls another one needs a fake for it
  // here.
  USB_FUNCS f{};
  f.dwCount = sizeof(USB_FUNCS);
  f.lpClosePipe = ClosePipe;
  f.lpIssueVendorTransfer = IssueVendor;
  f.lpIssueInterruptTransfer = IssueInterrupt;
  f.lpIsTransferComplete = IsComplete;
  f.lpGetTransferStatus = Status;
  f.lpCloseTransfer = CloseTransfer;
  return f;
}();

}  // namespace

FakeTransfers& fakeTransfers() {
  static FakeTransfers f;
  return f;
}

UTPCUSB& fuzzedInstance() {
  static UTPCUSB* instance = [] {
    UTPCUSB* created = nullptr;
    if (CreateInstance(kDevice, &created) != instanceCreated) std::abort();
    gEndpoint.Descriptor.bEndpointAddress = 0x81;
    gEndpoint.Descriptor.bmAttributes = USB_ENDPOINT_TYPE_INTERRUPT;
    gEndpoint.Descriptor.wMaxPacketSize = 8;
    gInterface.lpEndpoints = &gEndpoint;
    created->PublishFunctionTable(&kFuncs);
    created->usbInterface = &gInterface;
    created->interruptPipe = kPipe;
    if (!created->IssueReportTransfer()) std::abort();
    return created;
  }();
  return *instance;
}

void completeInterrupt() {
  const FakeTransfers& f = fakeTransfers();
  if (gInterruptBuffer == nullptr) return;
  // 64 bytes of data for a length of 8 copy 8; with less data than the length, the rest of the
  // buffer keeps what it held.
  std::memcpy(gInterruptBuffer, f.interruptData.data(),
              std::min<size_t>(f.interruptData.size(), gInterruptLength));
}

void forgetOutput() {
  ce::trace::clear();
}

}  // namespace fuzz
