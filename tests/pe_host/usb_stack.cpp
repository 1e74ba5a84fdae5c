#include "usb_stack.h"

#include <windows.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "ce_paths.h"
#include "checked_call.h"
#include "client_module.h"
#include "descriptor_records.h"
#include "device_memory.h"
#include "host_log.h"
#include "text.h"

#define USB_NO_ERROR 0x00000000
#define USB_STALL_ERROR 0x00000004
#define USB_DEVICE_NOT_RESPONDING_ERROR 0x00000005
#define USB_CANCELED_ERROR 0x00000101
#define USB_NOT_COMPLETE_ERROR 0x00000102

namespace pe_host {
namespace {

using ce::usb::Packet;
using ce::usb::Setup;
using ce::usb::Status;

constexpr uintptr_t kDeviceTag = 1;
constexpr uintptr_t kPipeTag = 2;
constexpr uintptr_t kTransferTag = 3;
constexpr uint8_t kGetDescriptor = 0x06;
constexpr uint8_t kSetConfiguration = 0x09;
constexpr uint8_t kSetFeature = 0x03;
// How long the client may take to follow up a completed report transfer before the stack
// counts it as having stopped (a report it refused ends its pump).
constexpr uint32_t kFollowUpQuietMs = 250;

typedef BOOL (*AttachEntry)(USB_HANDLE, LPCUSB_FUNCS, LPCUSB_INTERFACE, LPCWSTR, LPBOOL,
                            LPCUSB_DRIVER_SETTINGS, DWORD);

DWORD errorOf(Status status) {
  if (status == Status::ok) return USB_NO_ERROR;
  if (status == Status::stall) return USB_STALL_ERROR;
  return USB_DEVICE_NOT_RESPONDING_ERROR;
}

struct Transfer {
  uintptr_t handle = 0;
  bool interrupt = false;
  uintptr_t pipe = 0;
  LPTRANSFER_NOTIFY_ROUTINE routine = nullptr;
  LPVOID parameter = nullptr;
  bool in = false;
  Setup setup;
  uint8_t* buffer = nullptr;
  DWORD length = 0;
  std::vector<uint8_t> outData;
  bool complete = false;
  bool closed = false;
  DWORD bytes = 0;
  DWORD error = USB_NOT_COMPLETE_ERROR;
  bool routineRunning = false;
  std::thread::id routineThread;
};

class PortToStack final : public ce::usb::Port {
 public:
  void interruptReady(uint8_t address) override;
};

}  // namespace

struct UsbStack::Impl {
  std::mutex lock;
  std::condition_variable changed;
  std::deque<std::function<void()>> work;
  bool working = false;
  std::thread worker;

  std::shared_ptr<ce::usb::Device> model;
  PortToStack port;
  uintptr_t deviceHandle = 0;
  bool gone = true;
  bool refusesTransfers = false;  // asked once at plug, as cesim's stack does
  LPCUSB_DEVICE record = nullptr;
  std::string ids;
  std::string clientFile;
  LPDEVICE_NOTIFY_ROUTINE notify = nullptr;
  LPVOID notifyParameter = nullptr;
  std::map<uintptr_t, USB_ENDPOINT_DESCRIPTOR> pipes;
  std::map<uintptr_t, std::shared_ptr<Transfer>> transfers;
  std::vector<std::shared_ptr<Transfer>> active;  // issued, not complete, in order
  std::deque<Packet> stash;                       // packets no transfer waited for
  bool awaitingFollowUp = false;
  // NO_WAIT transfers the attach issues run once it has returned, as on a stack whose hub
  // thread keeps the processor through the attach.
  std::thread::id attachThread;
  std::vector<std::function<void()>> heldForAttach;
  uintptr_t nextHandle = 0x1000;

  uintptr_t newHandle(uintptr_t tag) {
    nextHandle += 0x10;
    return nextHandle | tag;
  }

  void post(std::function<void()> job) {
    {
      std::lock_guard<std::mutex> hold(lock);
      work.push_back(std::move(job));
    }
    changed.notify_all();
  }

  void runWorker() {
    std::unique_lock<std::mutex> hold(lock);
    for (;;) {
      changed.wait(hold, [&] { return !work.empty(); });
      std::function<void()> job = std::move(work.front());
      work.pop_front();
      working = true;
      hold.unlock();
      job();
      noteActivity();
      hold.lock();
      working = false;
      changed.notify_all();
    }
  }

  void drain() {
    std::unique_lock<std::mutex> hold(lock);
    changed.wait(hold, [&] { return work.empty() && !working; });
  }

  // Under the lock.
  void complete(const std::shared_ptr<Transfer>& transfer, DWORD bytes, DWORD error) {
    transfer->complete = true;
    transfer->bytes = bytes;
    transfer->error = error;
    active.erase(std::remove(active.begin(), active.end(), transfer), active.end());
    if (transfer->interrupt) awaitingFollowUp = true;
    if (transfer->routine) work.push_back([this, transfer] { runRoutine(transfer); });
    changed.notify_all();
  }

  void runRoutine(const std::shared_ptr<Transfer>& transfer) {
    {
      std::lock_guard<std::mutex> hold(lock);
      if (transfer->closed) return;
      transfer->routineRunning = true;
      transfer->routineThread = std::this_thread::get_id();
    }
    const CheckedResult result = callTransferRoutine(transfer->routine, transfer->parameter);
    if (result.popped != 4)
      logMisfit("completion routine", reinterpret_cast<void*>(transfer->routine), result.popped, 4);
    std::lock_guard<std::mutex> hold(lock);
    transfer->routineRunning = false;
    changed.notify_all();
  }

  static void logMisfit(const char* what, void* routine, DWORD popped, DWORD expected) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "%s at 0x%08lX popped %lu bytes of its %lu: not a WINAPI routine", what,
                  static_cast<unsigned long>(reinterpret_cast<uintptr_t>(routine)),
                  static_cast<unsigned long>(popped), static_cast<unsigned long>(expected));
    logLine("usb", text);
  }

  void runControl(const std::shared_ptr<Transfer>& transfer) {
    std::vector<uint8_t> data;
    {
      std::lock_guard<std::mutex> hold(lock);
      if (transfer->closed || transfer->complete) return;
      data = transfer->outData;
    }
    const Setup& setup = transfer->setup;
    const Status status = model->control(setup, data);
    if (!transfer->in)
      data = transfer->outData;
    else if (status != Status::ok)
      data.clear();
    if (data.size() > setup.wLength) data.resize(setup.wLength);
    logLine("usb", controlLine(setup, data, status));
    std::lock_guard<std::mutex> hold(lock);
    if (transfer->closed || transfer->complete) return;
    DWORD bytes = 0;
    if (status == Status::ok) {
      bytes = static_cast<DWORD>(data.size());
      if (transfer->in && bytes) std::memcpy(transfer->buffer, data.data(), bytes);
    }
    complete(transfer, bytes, errorOf(status));
  }

  std::shared_ptr<Transfer> waitingInterrupt() {
    for (const auto& transfer : active)
      if (transfer->interrupt) return transfer;
    return nullptr;
  }

  void pullInterrupts() {
    for (;;) {
      std::optional<Packet> packet;
      {
        std::lock_guard<std::mutex> hold(lock);
        if (gone || !waitingInterrupt()) return;
        if (!stash.empty()) {
          packet = std::move(stash.front());
          stash.pop_front();
        }
      }
      if (!packet) packet = model->interruptIn(0x81);
      if (!packet) return;
      std::lock_guard<std::mutex> hold(lock);
      if (gone) return;
      std::shared_ptr<Transfer> transfer = waitingInterrupt();
      if (!transfer) {
        stash.push_back(std::move(*packet));
        return;
      }
      DWORD bytes = 0;
      if (packet->status == Status::ok) {
        bytes = static_cast<DWORD>(std::min<size_t>(packet->data.size(), transfer->length));
        if (bytes) std::memcpy(transfer->buffer, packet->data.data(), bytes);
      }
      complete(transfer, bytes, errorOf(packet->status));
    }
  }

  static std::string controlLine(const Setup& setup, const std::vector<uint8_t>& data,
                                 Status status) {
    const uint8_t bytes[8] = {setup.bmRequestType,
                              setup.bRequest,
                              static_cast<uint8_t>(setup.wValue & 0xFF),
                              static_cast<uint8_t>(setup.wValue >> 8),
                              static_cast<uint8_t>(setup.wIndex & 0xFF),
                              static_cast<uint8_t>(setup.wIndex >> 8),
                              static_cast<uint8_t>(setup.wLength & 0xFF),
                              static_cast<uint8_t>(setup.wLength >> 8)};
    std::string line =
        "setup=" + spacedHex(bytes, 8) + " data=" + spacedHex(data.data(), data.size());
    if (status == Status::stall) line += " status=stall";
    if (status == Status::noResponse) line += " status=error";
    return line;
  }

  Status enumerationRequest(const Setup& setup, std::vector<uint8_t>& data) {
    data.clear();
    const Status status = model->control(setup, data);
    const bool in = (setup.bmRequestType & 0x80) != 0;
    if (!in || status != Status::ok) data.clear();
    if (data.size() > setup.wLength) data.resize(setup.wLength);
    logLine("usb", controlLine(setup, data, status));
    return status;
  }

  bool enumerate() {
    std::vector<uint8_t> deviceDescriptor;
    if (enumerationRequest({0x80, kGetDescriptor, 0x0100, 0, 18}, deviceDescriptor) != Status::ok ||
        deviceDescriptor.size() < 2) {
      logLine("usb", "plug failed: no device descriptor");
      return false;
    }
    std::vector<uint8_t> configuration;
    if (enumerationRequest({0x80, kGetDescriptor, 0x0200, 0, 9}, configuration) == Status::ok &&
        configuration.size() >= 4) {
      const uint16_t total = static_cast<uint16_t>(configuration[2] | configuration[3] << 8);
      if (total > configuration.size() &&
          enumerationRequest({0x80, kGetDescriptor, 0x0200, 0, total}, configuration) != Status::ok)
        configuration.clear();
    }
    resetDeviceMemory();
    record = buildDeviceRecord(deviceDescriptor, configuration);
    if (record->lpActiveConfig) {
      std::vector<uint8_t> none;
      enumerationRequest(
          {0x00, kSetConfiguration, record->lpActiveConfig->Descriptor.bConfigurationValue, 0, 0},
          none);
    }
    char text[32];
    std::snprintf(text, sizeof text, "%u:%04u", record->Descriptor.idVendor,
                  record->Descriptor.idProduct);
    ids = text;
    logLine("usb", "plug " + ids);
    return true;
  }

  void attach() {
    const USB_DEVICE_DESCRIPTOR& d = record->Descriptor;
    ClientKey client;
    if (!findClient(d.idVendor, d.idProduct, d.bcdDevice, client)) {
      logLine("usb",
              "no client for " + std::to_string(d.idVendor) + "_" + std::to_string(d.idProduct));
      return;
    }
    HMODULE module = loadClientModule(client.dll);
    if (module == nullptr) {
      logLine("usb",
              "load failed " + utf8(client.dll) + " error=" + std::to_string(GetLastError()));
      return;
    }
    AttachEntry entry = reinterpret_cast<AttachEntry>(
        reinterpret_cast<void*>(GetProcAddress(module, "USBDeviceAttach")));
    const size_t slash = client.dll.find_last_of(L"\\/");
    clientFile = utf8(slash == std::wstring::npos ? client.dll : client.dll.substr(slash + 1));
    if (entry == nullptr) {
      logLine("usb", "no USBDeviceAttach in " + clientFile);
      return;
    }
    USB_DRIVER_SETTINGS settings;
    settings.dwCount = sizeof settings;
    settings.dwVendorId = d.idVendor;
    settings.dwProductId = d.idProduct;
    settings.dwReleaseNumber = d.bcdDevice;
    settings.dwDeviceClass = d.bDeviceClass;
    settings.dwDeviceSubClass = d.bDeviceSubClass;
    settings.dwDeviceProtocol = d.bDeviceProtocol;
    settings.dwInterfaceClass = settings.dwInterfaceSubClass = settings.dwInterfaceProtocol =
        USB_NO_INFO;
    const USB_CONFIGURATION* config = record->lpActiveConfig;
    LPCUSB_INTERFACE first = config ? config->lpInterfaces : nullptr;
    if (first != nullptr) {
      settings.dwInterfaceClass = first->Descriptor.bInterfaceClass;
      settings.dwInterfaceSubClass = first->Descriptor.bInterfaceSubClass;
      settings.dwInterfaceProtocol = first->Descriptor.bInterfaceProtocol;
    }
    BOOL accept = FALSE;
    {
      std::lock_guard<std::mutex> hold(lock);
      attachThread = std::this_thread::get_id();
    }
    const BOOL result = entry(reinterpret_cast<USB_HANDLE>(deviceHandle), functionTable(), first,
                              client.name.c_str(), &accept, &settings, 0);
    logLine("usb", "attach " + clientFile + " accepted=" + (result && accept ? "1" : "0"));
    std::lock_guard<std::mutex> hold(lock);
    attachThread = std::thread::id();
    for (auto& job : heldForAttach) work.push_back(std::move(job));
    heldForAttach.clear();
    changed.notify_all();
  }

  void notifyClosed() {
    drain();  // the aborted transfers' completion routines have run
    LPDEVICE_NOTIFY_ROUTINE routine;
    LPVOID parameter;
    {
      std::lock_guard<std::mutex> hold(lock);
      routine = notify;
      parameter = notifyParameter;
    }
    if (routine == nullptr) return;
    const CheckedResult result = callNotifyRoutine(routine, parameter, USB_CLOSE_DEVICE);
    if (result.popped != 24)
      logMisfit("notification routine", reinterpret_cast<void*>(routine), result.popped, 24);
    logLine("usb", "detach " + clientFile + " notified=" + (result.value ? "1" : "0"));
  }

  static LPCUSB_FUNCS functionTable();
};

namespace {

UsbStack::Impl& stack() {
  static UsbStack::Impl* impl = [] {
    UsbStack::Impl* made = new UsbStack::Impl;
    made->worker = std::thread([made] { made->runWorker(); });
    made->worker.detach();
    return made;
  }();
  return *impl;
}

void PortToStack::interruptReady(uint8_t) {
  UsbStack::Impl& s = stack();
  {
    std::lock_guard<std::mutex> hold(s.lock);
    if (s.gone) return;
  }
  s.post([&s] { s.pullInterrupts(); });
}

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

UsbStack& UsbStack::instance() {
  static UsbStack* made = new UsbStack;
  return *made;
}

UsbStack::UsbStack() : impl_(&stack()) {}

void UsbStack::plug(std::shared_ptr<ce::usb::Device> model) {
  Impl& s = *impl_;
  {
    std::lock_guard<std::mutex> hold(s.lock);
    s.model = std::move(model);
    s.refusesTransfers = s.model->refusesTransfers();
    s.deviceHandle = s.newHandle(kDeviceTag);
    s.gone = false;
    s.notify = nullptr;
    s.stash.clear();
  }
  s.model->connected(&s.port);
  std::thread hub([&s] {
    if (s.enumerate()) s.attach();
  });
  hub.join();
}

void UsbStack::unplug() {
  Impl& s = *impl_;
  {
    std::lock_guard<std::mutex> hold(s.lock);
    if (s.gone) return;
    s.gone = true;
    const auto pending = s.active;
    for (const auto& transfer : pending) s.complete(transfer, 0, USB_DEVICE_NOT_RESPONDING_ERROR);
    s.stash.clear();
  }
  s.model->disconnected();
  logLine("usb", "unplug " + s.ids);
  std::thread hub([&s] { s.notifyClosed(); });
  hub.join();
  std::lock_guard<std::mutex> hold(s.lock);
  s.deviceHandle = 0;
  s.awaitingFollowUp = false;
  s.model.reset();
}

bool UsbStack::plugged() const {
  std::lock_guard<std::mutex> hold(impl_->lock);
  return !impl_->gone;
}

bool UsbStack::quiet() {
  Impl& s = *impl_;
  std::lock_guard<std::mutex> hold(s.lock);
  if (!s.work.empty() || s.working) return false;
  // A client that stays quiet that long has stopped its pump; it is not waited for again
  // until its next transfer.
  if (s.awaitingFollowUp && quietMs() >= kFollowUpQuietMs) s.awaitingFollowUp = false;
  return !s.awaitingFollowUp;
}

}  // namespace pe_host
