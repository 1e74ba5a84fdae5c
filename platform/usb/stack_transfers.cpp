// Transfers, pipes and notification routines: the stack's side of the function table.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include <ce/live_counts.h>
#include <ce/trace.h>
#include <windows.h>

#include "usb/control_trace.h"
#include "usb/stack_entries.h"

namespace ce::usb {
namespace {

constexpr size_t kStashLimit = 64;

// A handle the stack never gave out, or one already closed: the client uses what it no
// longer holds. Counted and traced, so that tests see it; the call fails.
void refuseUnknown(const char* call, const void* handle) {
  SetLastError(ERROR_INVALID_HANDLE);
  ce::live::adjust("usb-unknown-handles", 1);
  char text[96];
  std::snprintf(text, sizeof(text), "%s refused: unknown handle 0x%llX", call,
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(handle)));
  ce::trace::emit("usb", text);
}

}  // namespace

// Also finds a device that is gone, until notifyClosed erases its handle; callers that need it
// connected check gone themselves or through mayIssue. Like the other lookups, it needs the lock
// held.
std::shared_ptr<DeviceEntry> Stack::liveDevice(USB_HANDLE handle) {
  auto it = deviceHandles_.find(reinterpret_cast<uintptr_t>(handle));
  if (it == deviceHandles_.end()) return nullptr;
  return it->second;
}

std::shared_ptr<TransferEntry> Stack::findTransfer(USB_TRANSFER handle) {
  auto it = transfers_.find(reinterpret_cast<uintptr_t>(handle));
  if (it == transfers_.end()) return nullptr;
  return it->second;
}

// Sets the last error itself, so callers just return null when it says no.
bool Stack::mayIssue(const DeviceEntry& device) {
  if (device.gone) {
    SetLastError(ERROR_DEVICE_NOT_CONNECTED);
    return false;
  }
  if (device.refusesTransfers) {
    SetLastError(ERROR_GEN_FAILURE);
    return false;
  }
  return true;
}

// Finishes a transfer under the lock. Received data must already be in the buffer, since the
// capture record reads it. The argument must not refer to an element of active itself, because the
// erase below would change what it points to.
void Stack::complete(const std::shared_ptr<TransferEntry>& transfer, DWORD bytes, DWORD error) {
  transfer->complete = true;
  transfer->bytes = bytes;
  transfer->error = error;
  auto& active = transfer->device->active;
  active.erase(std::remove(active.begin(), active.end(), transfer), active.end());
  completeRecord(*transfer, transfer->device->address);
  // Only posted here: the routine runs later on the worker, without the lock, so it can call back
  // into the stack.
  if (transfer->routine) worker_.post([this, transfer] { runRoutine(transfer); });
}

void Stack::release(const std::shared_ptr<TransferEntry>& transfer) {
  if (transfer->released) return;
  transfer->released = true;
  if (auto node = transfers_.extract(transfer->handle)) {
    node.mapped().reset();
    spareTransferNode_ = std::move(node);
  }
  transferCount_.adjust(-1);
}

void Stack::keepTransfer(const std::shared_ptr<TransferEntry>& transfer) {
  if (spareTransferNode_.empty()) {
    transfers_.emplace(transfer->handle, transfer);
    return;
  }
  spareTransferNode_.key() = transfer->handle;
  spareTransferNode_.mapped() = transfer;
  transfers_.insert(std::move(spareTransferNode_));
}

void Stack::runRoutine(const std::shared_ptr<TransferEntry>& transfer) {
  {
    std::lock_guard lock(mutex_);
    if (transfer->closed) return;
    transfer->routineRunning = true;
    transfer->routineThread = std::this_thread::get_id();
  }
  transfer->routine(transfer->param);
  std::lock_guard lock(mutex_);
  transfer->routineRunning = false;
  if (awaitingRoutines_) routineDone_.notifyAll();
}

USB_TRANSFER Stack::issueControl(USB_HANDLE handle, LPTRANSFER_NOTIFY_ROUTINE routine, LPVOID param,
                                 DWORD flags, const Setup& setup, LPVOID buffer, const char* call) {
  std::lock_guard lock(mutex_);
  auto device = liveDevice(handle);
  if (!device) {
    refuseUnknown(call, handle);
    return nullptr;
  }
  if (!mayIssue(*device)) return nullptr;
  if (setup.wLength && !buffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto transfer = std::make_shared<TransferEntry>();
  transfer->handle = nextHandle(kTransferTag);
  transfer->device = device;
  transfer->routine = routine;
  transfer->param = param;
  transfer->in = (flags & USB_IN_TRANSFER) != 0;
  transfer->endpoint = transfer->in ? 0x80 : 0x00;
  transfer->setup = setup;
  transfer->buffer = static_cast<uint8_t*>(buffer);
  transfer->length = setup.wLength;
  if (!transfer->in && setup.wLength)
    transfer->outData.assign(transfer->buffer, transfer->buffer + setup.wLength);
  transfer->captureId = nextCaptureId_++;
  keepTransfer(transfer);
  device->active.push_back(transfer);
  transferCount_.adjust(1);
  submitRecord(*transfer, device->address);
  worker_.post([this, transfer] { runControl(transfer); });
  return reinterpret_cast<USB_TRANSFER>(transfer->handle);
}

void Stack::runControl(const std::shared_ptr<TransferEntry>& transfer) {
  std::shared_ptr<Device> model;
  std::vector<uint8_t> outData;
  {
    std::lock_guard lock(mutex_);
    if (transfer->closed || transfer->complete) return;
    model = transfer->device->model;
    outData = transfer->outData;
  }
  const Setup& setup = transfer->setup;
  std::vector<uint8_t> data;
  const Status status = controlTransfer(*model, setup, transfer->in, outData, data);
  ce::trace::emit("usb", controlTraceLine(setup, data, status));

  std::lock_guard lock(mutex_);
  if (transfer->closed || transfer->complete) return;
  DWORD bytes = 0;
  if (status == Status::ok) {
    bytes = static_cast<DWORD>(data.size());
    if (transfer->in && bytes) std::memcpy(transfer->buffer, data.data(), bytes);
  }
  complete(transfer, bytes, errorOf(status));
}

USB_TRANSFER Stack::issueInterrupt(USB_PIPE handle, LPTRANSFER_NOTIFY_ROUTINE routine, LPVOID param,
                                   DWORD length, LPVOID buffer) {
  std::shared_ptr<DeviceEntry> device;
  uint8_t address = 0;
  USB_TRANSFER result = nullptr;
  {
    std::lock_guard lock(mutex_);
    auto it = pipes_.find(reinterpret_cast<uintptr_t>(handle));
    if (it == pipes_.end()) {
      refuseUnknown("IssueInterruptTransfer", handle);
      return nullptr;
    }
    const auto& pipe = *it->second;
    device = pipe.device;
    address = pipe.endpoint.bEndpointAddress;
    if (!mayIssue(*device)) return nullptr;
    if ((pipe.endpoint.bmAttributes & USB_ENDPOINT_TYPE_MASK) != USB_ENDPOINT_TYPE_INTERRUPT ||
        !(address & USB_ENDPOINT_DIRECTION_MASK)) {
      SetLastError(ERROR_NOT_SUPPORTED);  // the models have interrupt IN endpoints only
      return nullptr;
    }
    if (length && !buffer) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    auto transfer = std::make_shared<TransferEntry>();
    transfer->handle = nextHandle(kTransferTag);
    transfer->device = device;
    transfer->type = TransferType::interrupt;
    transfer->endpoint = address;
    transfer->pipe = pipe.handle;
    transfer->interval = pipe.endpoint.bInterval;
    transfer->routine = routine;
    transfer->param = param;
    transfer->in = true;
    transfer->buffer = static_cast<uint8_t*>(buffer);
    transfer->length = length;
    transfer->captureId = nextCaptureId_++;
    keepTransfer(transfer);
    device->active.push_back(transfer);
    transferCount_.adjust(1);
    submitRecord(*transfer, device->address);
    result = reinterpret_cast<USB_TRANSFER>(transfer->handle);
  }
  worker_.post([this, device, address] { pullInterrupts(device, address); },
               SerialQueue::Blocking::never);
  return result;
}

void Stack::interruptReady(const std::shared_ptr<DeviceEntry>& device, uint8_t address) {
  {
    std::lock_guard lock(mutex_);
    if (device->gone) return;
  }
  worker_.post([this, device, address] { pullInterrupts(device, address); },
               SerialQueue::Blocking::never);
}

void Stack::pullInterrupts(const std::shared_ptr<DeviceEntry>& device, uint8_t address) {
  auto waiting = [&]() -> std::shared_ptr<TransferEntry> {
    for (const auto& transfer : device->active)
      if (transfer->type == TransferType::interrupt && transfer->endpoint == address)
        return transfer;
    return nullptr;
  };
  for (;;) {
    std::optional<Packet> packet;
    {
      std::lock_guard lock(mutex_);
      if (device->gone || !waiting()) return;
      auto& stash = device->stash[address];
      if (!stash.empty()) {
        packet = std::move(stash.front());
        stash.pop_front();
      }
    }
    if (!packet) packet = device->model->interruptIn(address);
    if (!packet) return;

    std::lock_guard lock(mutex_);
    if (device->gone) return;
    auto transfer = waiting();
    if (!transfer) {
      auto& stash = device->stash[address];
      stash.push_back(std::move(*packet));
      if (stash.size() > kStashLimit) stash.pop_front();
      return;
    }
    DWORD bytes = 0;
    if (packet->status == Status::ok) {
      bytes = static_cast<DWORD>(std::min<size_t>(packet->data.size(), transfer->length));
      if (bytes) std::memcpy(transfer->buffer, packet->data.data(), bytes);
    }
    complete(transfer, bytes, errorOf(packet->status));
    // A transfer issued after this pulls for itself.
    if (!waiting()) return;
  }
}

BOOL Stack::isTransferComplete(USB_TRANSFER handle) {
  std::lock_guard lock(mutex_);
  auto transfer = findTransfer(handle);
  if (!transfer) {
    refuseUnknown("IsTransferComplete", handle);
    return FALSE;
  }
  // Turns TRUE before the completion routine has run, since complete only posts it.
  return transfer->complete ? TRUE : FALSE;
}

BOOL Stack::getTransferStatus(USB_TRANSFER handle, LPDWORD bytes, LPDWORD error) {
  std::lock_guard lock(mutex_);
  auto transfer = findTransfer(handle);
  if (!transfer) {
    refuseUnknown("GetTransferStatus", handle);
    return FALSE;
  }
  // A pending transfer is not a failure: the call returns TRUE with 0 bytes and
  // USB_NOT_COMPLETE_ERROR. Either pointer may be null.
  if (bytes) *bytes = transfer->bytes;
  if (error) *error = transfer->complete ? transfer->error : USB_NOT_COMPLETE_ERROR;
  return TRUE;
}

BOOL Stack::closeTransfer(USB_TRANSFER handle) {
  std::unique_lock lock(mutex_);
  auto transfer = findTransfer(handle);
  if (!transfer) {
    refuseUnknown("CloseTransfer", handle);
    return FALSE;
  }
  transfer->closed = true;
  if (!transfer->complete) {
    auto& active = transfer->device->active;
    active.erase(std::remove(active.begin(), active.end(), transfer), active.end());
    transfer->error = USB_CANCELED_ERROR;
    completeRecord(*transfer, transfer->device->address);
  }
  // A routine running on another thread finishes first; from inside it, no wait.
  ++awaitingRoutines_;
  routineDone_.waitFor(lock, ce::sched::kForeverMs,
                       {"a completion routine", reinterpret_cast<uintptr_t>(handle)}, [&] {
                         return !transfer->routineRunning ||
                                transfer->routineThread == std::this_thread::get_id();
                       });
  --awaitingRoutines_;
  release(transfer);
  return TRUE;
}

// ---- device handles and pipes -----------------------------------------------------------

LPCUSB_DEVICE Stack::getDeviceInfo(USB_HANDLE handle) {
  std::lock_guard lock(mutex_);
  auto device = liveDevice(handle);
  if (!device) {
    refuseUnknown("GetDeviceInfo", handle);
    return nullptr;
  }
  // Points into the device's entry, so it holds only as long as the entry does.
  return &device->record->device();
}

USB_PIPE Stack::openPipe(USB_HANDLE handle, LPCUSB_ENDPOINT_DESCRIPTOR endpoint) {
  std::lock_guard lock(mutex_);
  auto device = liveDevice(handle);
  if (!device) {
    refuseUnknown("OpenPipe", handle);
    return nullptr;
  }
  // Checks gone alone, not mayIssue: a device that refuses transfers can still have its pipes
  // opened.
  if (device->gone) {
    SetLastError(ERROR_DEVICE_NOT_CONNECTED);
    return nullptr;
  }
  if (!endpoint) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Only an endpoint of the active configuration can be opened.
  const USB_CONFIGURATION* config = device->record->device().lpActiveConfig;
  // Matched by the full address with its direction bit, so 0x81 and 0x01 are different endpoints.
  const USB_ENDPOINT_DESCRIPTOR* found = nullptr;
  for (DWORD i = 0; config && i < config->dwNumInterfaces && !found; ++i) {
    const USB_INTERFACE& entry = config->lpInterfaces[i];
    for (UCHAR e = 0; entry.lpEndpoints && e < entry.Descriptor.bNumEndpoints; ++e)
      if (entry.lpEndpoints[e].Descriptor.bEndpointAddress == endpoint->bEndpointAddress)
        found = &entry.lpEndpoints[e].Descriptor;
  }
  if (!found) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto pipe = std::make_shared<PipeEntry>();
  pipe->handle = nextHandle(kPipeTag);
  pipe->device = device;
  // Keeps the device's own descriptor; from the caller's, only the address is used.
  pipe->endpoint = *found;
  pipes_[pipe->handle] = pipe;
  ce::live::adjust("pipes", 1);
  return reinterpret_cast<USB_PIPE>(pipe->handle);
}

BOOL Stack::closePipe(USB_PIPE handle) {
  std::lock_guard lock(mutex_);
  auto it = pipes_.find(reinterpret_cast<uintptr_t>(handle));
  if (it == pipes_.end()) {
    refuseUnknown("ClosePipe", handle);
    return FALSE;
  }
  // Keeps the pipe alive after the erase, as its device and handle are needed below. Device state
  // is not checked, so pipes can be closed after an unplug.
  auto pipe = it->second;
  pipes_.erase(it);
  ce::live::adjust("pipes", -1);
  // Transfers still pending on the pipe are aborted; their handles stay until closed.
  const auto pending = pipe->device->active;
  // Goes through complete, so the clients' routines still run and find USB_CANCELED_ERROR.
  for (const auto& transfer : pending)
    if (transfer->pipe == pipe->handle) complete(transfer, 0, USB_CANCELED_ERROR);
  return TRUE;
}

BOOL Stack::registerNotification(USB_HANDLE handle, LPDEVICE_NOTIFY_ROUTINE routine, LPVOID param) {
  std::lock_guard lock(mutex_);
  auto device = liveDevice(handle);
  if (!device) {
    refuseUnknown("RegisterNotificationRoutine", handle);
    return FALSE;
  }
  // There is one slot for each device: a later call replaces the routine, and a null one means
  // notifyClosed calls nothing.
  device->notify = routine;
  device->notifyParam = param;
  return TRUE;
}

}  // namespace ce::usb
