// The function table the stack hands to USBDeviceAttach: each entry checks its handles as
// cesim's stack does (a handle it never gave out, or one closed, is refused and traced).
#include "usb_stack_state.h"

namespace pe_host {
namespace {

// A handle the stack never gave out, or one already closed.
void refuseUnknown(const char* call, const void* handle) {
  SetLastError(ERROR_INVALID_HANDLE);
  char text[96];
  std::snprintf(text, sizeof text, "%s refused: unknown handle 0x%llX", call,
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(handle)));
  logLine("usb", text);
}

// Under the lock: the device behind a handle, live or gone; false for any other.
bool knownDevice(UsbStack::Impl& s, USB_HANDLE handle, const char* call) {
  if (s.deviceHandle != 0 && reinterpret_cast<uintptr_t>(handle) == s.deviceHandle) return true;
  refuseUnknown(call, handle);
  return false;
}

// Under the lock: whether a transfer may go to the device.
bool mayIssue(UsbStack::Impl& s) {
  if (s.gone) {
    SetLastError(ERROR_DEVICE_NOT_CONNECTED);
    return false;
  }
  if (s.refusesTransfers) {
    SetLastError(ERROR_GEN_FAILURE);
    return false;
  }
  return true;
}

std::shared_ptr<Transfer> findTransfer(UsbStack::Impl& s, USB_TRANSFER handle, const char* call) {
  auto it = s.transfers.find(reinterpret_cast<uintptr_t>(handle));
  if (it != s.transfers.end()) return it->second;
  refuseUnknown(call, handle);
  return nullptr;
}

USB_TRANSFER issueControl(USB_HANDLE device, LPTRANSFER_NOTIFY_ROUTINE routine, LPVOID parameter,
                          DWORD flags, const Setup& setup, LPVOID buffer, const char* call) {
  UsbStack::Impl& s = stack();
  noteActivity();
  std::lock_guard<std::mutex> hold(s.lock);
  if (!knownDevice(s, device, call)) return nullptr;
  if (!mayIssue(s)) return nullptr;
  if (setup.wLength && !buffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto transfer = std::make_shared<Transfer>();
  transfer->handle = s.newHandle(kTransferTag);
  transfer->routine = routine;
  transfer->parameter = parameter;
  transfer->in = (flags & USB_IN_TRANSFER) != 0;
  transfer->setup = setup;
  transfer->buffer = static_cast<uint8_t*>(buffer);
  transfer->length = setup.wLength;
  if (!transfer->in && setup.wLength)
    transfer->outData.assign(transfer->buffer, transfer->buffer + setup.wLength);
  s.transfers[transfer->handle] = transfer;
  s.active.push_back(transfer);
  std::function<void()> job = [&s, transfer] { s.runControl(transfer); };
  if ((flags & USB_NO_WAIT) && s.attachThread == std::this_thread::get_id())
    s.heldForAttach.push_back(std::move(job));
  else
    s.work.push_back(std::move(job));
  s.changed.notify_all();
  return reinterpret_cast<USB_TRANSFER>(transfer->handle);
}

LPCUSB_DEVICE getDeviceInfo(USB_HANDLE device) {
  UsbStack::Impl& s = stack();
  std::lock_guard<std::mutex> hold(s.lock);
  if (!knownDevice(s, device, "GetDeviceInfo")) return nullptr;
  return s.record;
}

USB_PIPE openPipe(USB_HANDLE device, LPCUSB_ENDPOINT_DESCRIPTOR endpoint) {
  UsbStack::Impl& s = stack();
  std::lock_guard<std::mutex> hold(s.lock);
  if (!knownDevice(s, device, "OpenPipe")) return nullptr;
  if (s.gone) {
    SetLastError(ERROR_DEVICE_NOT_CONNECTED);
    return nullptr;
  }
  if (endpoint == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const USB_CONFIGURATION* config = s.record->lpActiveConfig;
  const USB_ENDPOINT_DESCRIPTOR* found = nullptr;
  for (DWORD i = 0; config && i < config->dwNumInterfaces && !found; ++i) {
    const USB_INTERFACE& entry = config->lpInterfaces[i];
    for (UCHAR e = 0; entry.lpEndpoints && e < entry.Descriptor.bNumEndpoints; ++e)
      if (entry.lpEndpoints[e].Descriptor.bEndpointAddress == endpoint->bEndpointAddress)
        found = &entry.lpEndpoints[e].Descriptor;
  }
  if (found == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const uintptr_t handle = s.newHandle(kPipeTag);
  s.pipes[handle] = *found;
  s.awaitingFollowUp = true;  // the client's first transfer on it
  return reinterpret_cast<USB_PIPE>(handle);
}

BOOL closePipe(USB_PIPE pipe) {
  UsbStack::Impl& s = stack();
  std::lock_guard<std::mutex> hold(s.lock);
  auto it = s.pipes.find(reinterpret_cast<uintptr_t>(pipe));
  if (it == s.pipes.end()) {
    refuseUnknown("ClosePipe", pipe);
    return FALSE;
  }
  s.pipes.erase(it);
  const auto pending = s.active;
  for (const auto& transfer : pending)
    if (transfer->pipe == reinterpret_cast<uintptr_t>(pipe))
      s.complete(transfer, 0, USB_CANCELED_ERROR);
  return TRUE;
}

USB_TRANSFER issueVendorTransfer(USB_HANDLE device, LPTRANSFER_NOTIFY_ROUTINE routine,
                                 LPVOID parameter, DWORD flags, LPCUSB_DEVICE_REQUEST header,
                                 LPVOID buffer, ULONG) {
  if (header == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const Setup setup{header->bmRequestType, header->bRequest, header->wValue, header->wIndex,
                    header->wLength};
  return issueControl(device, routine, parameter, flags, setup, buffer, "IssueVendorTransfer");
}

USB_TRANSFER issueInterruptTransfer(USB_PIPE pipe, LPTRANSFER_NOTIFY_ROUTINE routine,
                                    LPVOID parameter, DWORD, DWORD length, LPVOID buffer, ULONG) {
  UsbStack::Impl& s = stack();
  noteActivity();
  {
    std::lock_guard<std::mutex> hold(s.lock);
    auto it = s.pipes.find(reinterpret_cast<uintptr_t>(pipe));
    if (it == s.pipes.end()) {
      refuseUnknown("IssueInterruptTransfer", pipe);
      return nullptr;
    }
    if (!mayIssue(s)) return nullptr;
    const USB_ENDPOINT_DESCRIPTOR& endpoint = it->second;
    if ((endpoint.bmAttributes & USB_ENDPOINT_TYPE_MASK) != USB_ENDPOINT_TYPE_INTERRUPT ||
        !(endpoint.bEndpointAddress & USB_ENDPOINT_DIRECTION_MASK)) {
      SetLastError(ERROR_NOT_SUPPORTED);
      return nullptr;
    }
    if (length && !buffer) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    auto transfer = std::make_shared<Transfer>();
    transfer->handle = s.newHandle(kTransferTag);
    transfer->interrupt = true;
    transfer->pipe = it->first;
    transfer->routine = routine;
    transfer->parameter = parameter;
    transfer->in = true;
    transfer->buffer = static_cast<uint8_t*>(buffer);
    transfer->length = length;
    s.transfers[transfer->handle] = transfer;
    s.active.push_back(transfer);
    s.awaitingFollowUp = false;
    s.work.push_back([&s] { s.pullInterrupts(); });
    s.changed.notify_all();
    return reinterpret_cast<USB_TRANSFER>(transfer->handle);
  }
}

BOOL isTransferComplete(USB_TRANSFER handle) {
  UsbStack::Impl& s = stack();
  std::lock_guard<std::mutex> hold(s.lock);
  std::shared_ptr<Transfer> transfer = findTransfer(s, handle, "IsTransferComplete");
  return transfer && transfer->complete ? TRUE : FALSE;
}

BOOL getTransferStatus(USB_TRANSFER handle, LPDWORD bytes, LPDWORD error) {
  UsbStack::Impl& s = stack();
  std::lock_guard<std::mutex> hold(s.lock);
  std::shared_ptr<Transfer> transfer = findTransfer(s, handle, "GetTransferStatus");
  if (!transfer) return FALSE;
  if (bytes) *bytes = transfer->bytes;
  if (error) *error = transfer->complete ? transfer->error : USB_NOT_COMPLETE_ERROR;
  return TRUE;
}

BOOL closeTransfer(USB_TRANSFER handle) {
  UsbStack::Impl& s = stack();
  noteActivity();
  std::unique_lock<std::mutex> hold(s.lock);
  std::shared_ptr<Transfer> transfer = findTransfer(s, handle, "CloseTransfer");
  if (!transfer) return FALSE;
  transfer->closed = true;
  if (!transfer->complete) {
    s.active.erase(std::remove(s.active.begin(), s.active.end(), transfer), s.active.end());
    transfer->error = USB_CANCELED_ERROR;
  }
  // A routine running on another thread finishes first; from inside it, no wait.
  s.changed.wait(hold, [&] {
    return !transfer->routineRunning || transfer->routineThread == std::this_thread::get_id();
  });
  s.transfers.erase(transfer->handle);
  return TRUE;
}

USB_TRANSFER setFeature(USB_HANDLE device, LPTRANSFER_NOTIFY_ROUTINE routine, LPVOID parameter,
                        DWORD flags, WORD feature, UCHAR index) {
  uint8_t recipient = 0x00;
  if (flags & USB_SEND_TO_INTERFACE) recipient = 0x01;
  const Setup setup{recipient, kSetFeature, feature, index, 0};
  return issueControl(device, routine, parameter, flags & ~USB_IN_TRANSFER, setup, nullptr,
                      "SetFeature");
}

BOOL registerNotificationRoutine(USB_HANDLE device, LPDEVICE_NOTIFY_ROUTINE routine,
                                 LPVOID parameter) {
  UsbStack::Impl& s = stack();
  std::lock_guard<std::mutex> hold(s.lock);
  if (!knownDevice(s, device, "RegisterNotificationRoutine")) return FALSE;
  s.notify = routine;
  s.notifyParameter = parameter;
  return TRUE;
}

}  // namespace

LPCUSB_FUNCS UsbStack::Impl::functionTable() {
  // In the device's memory, after the plug's records, as on cesim's stack.
  static USB_FUNCS* table = [] {
    USB_FUNCS* made = static_cast<USB_FUNCS*>(deviceAllocate(sizeof(USB_FUNCS)));
    made->dwCount = sizeof(USB_FUNCS);
    made->lpGetDeviceInfo = getDeviceInfo;
    made->lpOpenPipe = openPipe;
    made->lpClosePipe = closePipe;
    made->lpIssueVendorTransfer = issueVendorTransfer;
    made->lpIssueInterruptTransfer = issueInterruptTransfer;
    made->lpIsTransferComplete = isTransferComplete;
    made->lpGetTransferStatus = getTransferStatus;
    made->lpCloseTransfer = closeTransfer;
    made->lpSetFeature = setFeature;
    made->lpRegisterNotificationRoutine = registerNotificationRoutine;
    return made;
  }();
  return table;
}

}  // namespace pe_host
