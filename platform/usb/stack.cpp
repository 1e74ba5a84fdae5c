#include "usb/stack.h"

#include <algorithm>
#include <cstring>
#include <deque>

#include <ce/clock.h>
#include <ce/live_counts.h>
#include <ce/trace.h>
#include <windows.h>

#include "usb/client_lookup.h"
#include "usb/control_trace.h"
#include "usb/function_table.h"
#include "kernel/wide_text.h"

namespace ce::usb {

namespace {

constexpr uintptr_t kDeviceTag = 1;
constexpr uintptr_t kPipeTag = 2;
constexpr uintptr_t kTransferTag = 3;
constexpr size_t kStashLimit = 64;
constexpr uint8_t kGetDescriptor = 0x06;
constexpr uint8_t kSetConfiguration = 0x09;

DWORD errorOf(Status status) {
  switch (status) {
    case Status::ok:
      return USB_NO_ERROR;
    case Status::stall:
      return USB_STALL_ERROR;
    case Status::noResponse:
      break;
  }
  return USB_DEVICE_NOT_RESPONDING_ERROR;
}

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

std::string idText(uint16_t vendor, uint16_t product) {
  char text[32];
  std::snprintf(text, sizeof(text), "%u:%04u", vendor, product);
  return text;
}

std::string fileName(std::u16string_view cePath) {
  const size_t slash = cePath.find_last_of(u"\\/");
  return ce::text::toUtf8(slash == std::u16string_view::npos ? cePath : cePath.substr(slash + 1));
}

}  // namespace

class PortImpl final : public Port {
 public:
  explicit PortImpl(std::weak_ptr<DeviceEntry> device) : device_(std::move(device)) {}
  void interruptReady(uint8_t address) override {
    if (auto device = device_.lock()) Stack::instance().interruptReady(device, address);
  }

 private:
  std::weak_ptr<DeviceEntry> device_;
};

struct DeviceEntry {
  int id = 0;
  uintptr_t handle = 0;
  uint8_t address = 0;
  std::shared_ptr<Device> model;
  std::unique_ptr<PortImpl> port;
  std::unique_ptr<DeviceRecord> record;
  USB_DRIVER_SETTINGS settings{};
  std::u16string clientName;
  std::string clientFile;
  bool gone = false;
  bool refusesTransfers = false;  // asked once at plug: the model is never called under the lock
  LPDEVICE_NOTIFY_ROUTINE notify = nullptr;
  LPVOID notifyParam = nullptr;
  std::vector<std::shared_ptr<TransferEntry>> active;  // issued, not complete, in order
  std::map<uint8_t, std::deque<Packet>> stash;         // packets no transfer was waiting for
  std::unique_ptr<SerialQueue> hub;                    // enumeration, attach, notification

  std::string ids() const {
    const auto& d = record->device().Descriptor;
    return idText(d.idVendor, d.idProduct);
  }
};

struct PipeEntry {
  uintptr_t handle = 0;
  std::shared_ptr<DeviceEntry> device;
  USB_ENDPOINT_DESCRIPTOR endpoint{};
};

struct TransferEntry {
  uintptr_t handle = 0;
  std::shared_ptr<DeviceEntry> device;
  TransferType type = TransferType::control;
  uint8_t endpoint = 0;  // with the direction bit
  uintptr_t pipe = 0;    // interrupt transfers
  int32_t interval = 0;
  LPTRANSFER_NOTIFY_ROUTINE routine = nullptr;
  LPVOID param = nullptr;
  bool in = false;
  Setup setup;
  uint8_t* buffer = nullptr;
  uint32_t length = 0;
  std::vector<uint8_t> outData;
  uint64_t captureId = 0;
  bool complete = false;
  bool closed = false;
  bool released = false;
  bool autoRelease = false;
  DWORD bytes = 0;
  DWORD error = USB_NOT_COMPLETE_ERROR;
  bool routineRunning = false;
  std::thread::id routineThread;
};

Stack& Stack::instance() {
  // Never destroyed: its threads may still be parked when the process ends.
  static Stack* stack = new Stack;
  return *stack;
}

uintptr_t Stack::nextHandle(uintptr_t tag) {
  nextHandle_ += 0x10;
  return nextHandle_ | tag;
}

// ---- plug, enumeration, attach, unplug --------------------------------------------------

int Stack::plug(std::shared_ptr<Device> model) {
  auto device = std::make_shared<DeviceEntry>();
  device->refusesTransfers = model->refusesTransfers();
  {
    std::lock_guard lock(mutex_);
    device->id = nextId_++;
    device->handle = nextHandle(kDeviceTag);
    device->address = static_cast<uint8_t>(1 + (device->id - 1) % 126 + 1);
    device->model = std::move(model);
    device->port = std::make_unique<PortImpl>(device);
    device->hub = std::make_unique<SerialQueue>(activity_);
    devices_[device->id] = device;
    accepted_[device->id] = false;
  }
  device->model->connected(device->port.get());
  device->hub->post([this, device] { enumerateAndAttach(device); });
  return device->id;
}

void Stack::enumerateAndAttach(const std::shared_ptr<DeviceEntry>& device) {
  if (!enumerate(*device)) return;
  attachClient(*device);
}

Status Stack::enumerationRequest(DeviceEntry& device, const Setup& setup,
                                 std::vector<uint8_t>& data) {
  TransferEntry exchange;
  exchange.device = nullptr;
  exchange.in = (setup.bmRequestType & 0x80) != 0;
  exchange.endpoint = exchange.in ? 0x80 : 0x00;
  exchange.setup = setup;
  {
    std::lock_guard lock(mutex_);
    exchange.captureId = nextCaptureId_++;
    submitRecord(exchange, device.address);
  }
  data.clear();
  const Status status = device.model->control(setup, data);
  if (!exchange.in || status != Status::ok) data.clear();
  if (data.size() > setup.wLength) data.resize(setup.wLength);
  ce::trace::emit("usb", controlTraceLine(setup, data, status));
  std::lock_guard lock(mutex_);
  exchange.buffer = data.data();
  exchange.bytes = static_cast<DWORD>(data.size());
  exchange.error = errorOf(status);
  completeRecord(exchange, device.address);
  return status;
}

bool Stack::enumerate(DeviceEntry& device) {
  std::vector<uint8_t> deviceDescriptor;
  if (enumerationRequest(device, {0x80, kGetDescriptor, 0x0100, 0, 18}, deviceDescriptor) !=
          Status::ok ||
      deviceDescriptor.size() < 2) {
    ce::trace::emit("usb", "plug failed: no device descriptor");
    return false;
  }
  std::vector<uint8_t> configuration;
  if (enumerationRequest(device, {0x80, kGetDescriptor, 0x0200, 0, 9}, configuration) ==
          Status::ok &&
      configuration.size() >= 4) {
    const uint16_t total = static_cast<uint16_t>(configuration[2] | configuration[3] << 8);
    if (total > configuration.size() &&
        enumerationRequest(device, {0x80, kGetDescriptor, 0x0200, 0, total}, configuration) !=
            Status::ok)
      configuration.clear();
  }
  auto record = parseDescriptors(deviceDescriptor, configuration);
  const USB_DEVICE& info = record->device();
  if (info.lpActiveConfig) {
    std::vector<uint8_t> none;
    enumerationRequest(
        device,
        {0x00, kSetConfiguration, info.lpActiveConfig->Descriptor.bConfigurationValue, 0, 0}, none);
  }

  USB_DRIVER_SETTINGS& settings = device.settings;
  settings.dwCount = sizeof(USB_DRIVER_SETTINGS);
  settings.dwVendorId = info.Descriptor.idVendor;
  settings.dwProductId = info.Descriptor.idProduct;
  settings.dwReleaseNumber = info.Descriptor.bcdDevice;
  settings.dwDeviceClass = info.Descriptor.bDeviceClass;
  settings.dwDeviceSubClass = info.Descriptor.bDeviceSubClass;
  settings.dwDeviceProtocol = info.Descriptor.bDeviceProtocol;
  settings.dwInterfaceClass = settings.dwInterfaceSubClass = settings.dwInterfaceProtocol =
      USB_NO_INFO;
  if (info.lpActiveConfig && info.lpActiveConfig->lpInterfaces) {
    const auto& first = info.lpActiveConfig->lpInterfaces[0].Descriptor;
    settings.dwInterfaceClass = first.bInterfaceClass;
    settings.dwInterfaceSubClass = first.bInterfaceSubClass;
    settings.dwInterfaceProtocol = first.bInterfaceProtocol;
  }

  std::lock_guard lock(mutex_);
  device.record = std::move(record);
  deviceHandles_[device.handle] = devices_[device.id];
  ce::trace::emit("usb", "plug " + device.ids());
  return true;
}

void Stack::attachClient(DeviceEntry& device) {
  const auto& descriptor = device.record->device().Descriptor;
  const auto client = findClient(descriptor.idVendor, descriptor.idProduct, descriptor.bcdDevice);
  if (!client) {
    ce::trace::emit("usb", "no client for " + std::to_string(descriptor.idVendor) + "_" +
                               std::to_string(descriptor.idProduct));
    return;
  }
  const std::string file = fileName(client->dll);
  HMODULE module = LoadLibraryW(client->dll.c_str());
  if (!module) {
    ce::trace::emit("usb", "load failed " + ce::text::toUtf8(client->dll) +
                               " error=" + std::to_string(GetLastError()));
    return;
  }
  auto attach = reinterpret_cast<LPUSB_DEVICE_ATTACH>(
      reinterpret_cast<void*>(GetProcAddressW(module, u"USBDeviceAttach")));
  if (!attach) {
    ce::trace::emit("usb", "no USBDeviceAttach in " + file);
    return;
  }
  {
    std::lock_guard lock(mutex_);
    device.clientName = client->name;
    device.clientFile = file;
  }
  const USB_CONFIGURATION* config = device.record->device().lpActiveConfig;
  LPCUSB_INTERFACE first = config ? config->lpInterfaces : nullptr;
  BOOL accept = FALSE;
  const BOOL result = attach(reinterpret_cast<USB_HANDLE>(device.handle), functionTable(), first,
                             device.clientName.c_str(), &accept, &device.settings, 0);
  const bool taken = result && accept;
  {
    std::lock_guard lock(mutex_);
    accepted_[device.id] = taken;
  }
  ce::trace::emit("usb", "attach " + file + " accepted=" + (taken ? "1" : "0"));
}

void Stack::unplug(int id) {
  std::shared_ptr<DeviceEntry> device;
  {
    std::lock_guard lock(mutex_);
    auto it = devices_.find(id);
    if (it == devices_.end() || it->second->gone) return;
    device = it->second;
    device->gone = true;
    const auto pending = device->active;
    for (const auto& transfer : pending) complete(transfer, 0, USB_DEVICE_NOT_RESPONDING_ERROR);
    device->stash.clear();
  }
  device->model->disconnected();
  ce::trace::emit("usb", "unplug " + (device->record ? device->ids() : std::string("device")));
  device->hub->post([this, device] { notifyClosed(device); });
  device->hub.reset();  // after a running attach and the notification
}

void Stack::notifyClosed(const std::shared_ptr<DeviceEntry>& device) {
  worker_.drain();  // the aborted transfers' completion routines have run
  LPDEVICE_NOTIFY_ROUTINE routine = nullptr;
  LPVOID param = nullptr;
  {
    std::lock_guard lock(mutex_);
    routine = device->notify;
    param = device->notifyParam;
  }
  if (routine) {
    const BOOL result = routine(param, USB_CLOSE_DEVICE, nullptr, nullptr, nullptr, nullptr);
    ce::trace::emit("usb", "detach " + device->clientFile + " notified=" + (result ? "1" : "0"));
  }
  std::lock_guard lock(mutex_);
  deviceHandles_.erase(device->handle);
  devices_.erase(device->id);
}

bool Stack::accepted(int id) {
  std::lock_guard lock(mutex_);
  auto it = accepted_.find(id);
  return it != accepted_.end() && it->second;
}

// ---- capture ----------------------------------------------------------------------------

void Stack::submitRecord(const TransferEntry& transfer, uint8_t address) {
  if (!capture_.isOpen()) return;
  UsbmonEvent event;
  event.id = transfer.captureId;
  event.type = 'S';
  event.transferType = transfer.type;
  event.endpoint = transfer.endpoint;
  event.device = address;
  event.status = kUsbmonInProgress;
  event.interval = transfer.interval;
  event.deviceMs = ce::clock::nowMsPrecise();
  if (transfer.type == TransferType::control) {
    event.setup = setupBytes(transfer.setup);
    event.urbLength = transfer.setup.wLength;
    if (!transfer.in) event.data = transfer.outData;
  } else {
    event.urbLength = transfer.length;
  }
  capture_.write(event);
}

void Stack::completeRecord(const TransferEntry& transfer, uint8_t address) {
  if (!capture_.isOpen()) return;
  UsbmonEvent event;
  event.id = transfer.captureId;
  event.type = 'C';
  event.transferType = transfer.type;
  event.endpoint = transfer.endpoint;
  event.device = address;
  event.status = usbmonStatusOf(transfer.error);
  event.urbLength = transfer.bytes;
  event.interval = transfer.interval;
  event.deviceMs = ce::clock::nowMsPrecise();
  if (transfer.in && transfer.bytes) event.data = {transfer.buffer, transfer.bytes};
  capture_.write(event);
}

// ---- transfers --------------------------------------------------------------------------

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

void Stack::complete(const std::shared_ptr<TransferEntry>& transfer, DWORD bytes, DWORD error) {
  transfer->complete = true;
  transfer->bytes = bytes;
  transfer->error = error;
  auto& active = transfer->device->active;
  active.erase(std::remove(active.begin(), active.end(), transfer), active.end());
  completeRecord(*transfer, transfer->device->address);
  if (transfer->routine)
    worker_.post([this, transfer] { runRoutine(transfer); });
  else if (transfer->autoRelease)
    release(transfer);
}

void Stack::release(const std::shared_ptr<TransferEntry>& transfer) {
  if (transfer->released) return;
  transfer->released = true;
  transfers_.erase(transfer->handle);
  ce::live::adjust("transfers", -1);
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
  routineDone_.notify_all();
  if (transfer->autoRelease) release(transfer);
}

USB_TRANSFER Stack::issueControl(USB_HANDLE handle, LPTRANSFER_NOTIFY_ROUTINE routine, LPVOID param,
                                 DWORD flags, const Setup& setup, LPVOID buffer, bool autoRelease) {
  std::lock_guard lock(mutex_);
  auto device = liveDevice(handle);
  if (!device) {
    SetLastError(ERROR_INVALID_HANDLE);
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
  transfer->autoRelease = autoRelease;
  if (!transfer->in && setup.wLength)
    transfer->outData.assign(transfer->buffer, transfer->buffer + setup.wLength);
  transfer->captureId = nextCaptureId_++;
  transfers_[transfer->handle] = transfer;
  device->active.push_back(transfer);
  ce::live::adjust("transfers", 1);
  submitRecord(*transfer, device->address);
  worker_.post([this, transfer] { runControl(transfer); });
  return reinterpret_cast<USB_TRANSFER>(transfer->handle);
}

void Stack::runControl(const std::shared_ptr<TransferEntry>& transfer) {
  std::shared_ptr<Device> model;
  std::vector<uint8_t> data;
  {
    std::lock_guard lock(mutex_);
    if (transfer->closed || transfer->complete) return;
    model = transfer->device->model;
    data = transfer->outData;
  }
  const Setup& setup = transfer->setup;
  const Status status = model->control(setup, data);
  if (!transfer->in)
    data = transfer->outData;
  else if (status != Status::ok)
    data.clear();
  if (data.size() > setup.wLength) data.resize(setup.wLength);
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
                                   DWORD flags, DWORD length, LPVOID buffer) {
  std::shared_ptr<DeviceEntry> device;
  uint8_t address = 0;
  USB_TRANSFER result = nullptr;
  {
    std::lock_guard lock(mutex_);
    auto it = pipes_.find(reinterpret_cast<uintptr_t>(handle));
    if (it == pipes_.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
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
    (void)flags;
    transfers_[transfer->handle] = transfer;
    device->active.push_back(transfer);
    ce::live::adjust("transfers", 1);
    submitRecord(*transfer, device->address);
    result = reinterpret_cast<USB_TRANSFER>(transfer->handle);
  }
  worker_.post([this, device, address] { pullInterrupts(device, address); });
  return result;
}

void Stack::interruptReady(const std::shared_ptr<DeviceEntry>& device, uint8_t address) {
  {
    std::lock_guard lock(mutex_);
    if (device->gone) return;
  }
  worker_.post([this, device, address] { pullInterrupts(device, address); });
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
  }
}

BOOL Stack::isTransferComplete(USB_TRANSFER handle) {
  std::lock_guard lock(mutex_);
  auto transfer = findTransfer(handle);
  if (!transfer) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return transfer->complete ? TRUE : FALSE;
}

BOOL Stack::getTransferStatus(USB_TRANSFER handle, LPDWORD bytes, LPDWORD error) {
  std::lock_guard lock(mutex_);
  auto transfer = findTransfer(handle);
  if (!transfer) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (bytes) *bytes = transfer->bytes;
  if (error) *error = transfer->complete ? transfer->error : USB_NOT_COMPLETE_ERROR;
  return TRUE;
}

BOOL Stack::closeTransfer(USB_TRANSFER handle) {
  std::unique_lock lock(mutex_);
  auto transfer = findTransfer(handle);
  if (!transfer) {
    SetLastError(ERROR_INVALID_HANDLE);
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
  routineDone_.wait(lock, [&] {
    return !transfer->routineRunning || transfer->routineThread == std::this_thread::get_id();
  });
  release(transfer);
  return TRUE;
}

// ---- device handles and pipes -----------------------------------------------------------

LPCUSB_DEVICE Stack::getDeviceInfo(USB_HANDLE handle) {
  std::lock_guard lock(mutex_);
  auto device = liveDevice(handle);
  if (!device) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return &device->record->device();
}

USB_PIPE Stack::openPipe(USB_HANDLE handle, LPCUSB_ENDPOINT_DESCRIPTOR endpoint) {
  std::lock_guard lock(mutex_);
  auto device = liveDevice(handle);
  if (!device) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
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
  pipe->endpoint = *found;
  pipes_[pipe->handle] = pipe;
  ce::live::adjust("pipes", 1);
  return reinterpret_cast<USB_PIPE>(pipe->handle);
}

BOOL Stack::closePipe(USB_PIPE handle) {
  std::lock_guard lock(mutex_);
  auto it = pipes_.find(reinterpret_cast<uintptr_t>(handle));
  if (it == pipes_.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  auto pipe = it->second;
  pipes_.erase(it);
  ce::live::adjust("pipes", -1);
  // Transfers still pending on the pipe are aborted; their handles stay until closed.
  const auto pending = pipe->device->active;
  for (const auto& transfer : pending)
    if (transfer->pipe == pipe->handle) complete(transfer, 0, USB_CANCELED_ERROR);
  return TRUE;
}

BOOL Stack::registerNotification(USB_HANDLE handle, LPDEVICE_NOTIFY_ROUTINE routine, LPVOID param) {
  std::lock_guard lock(mutex_);
  auto device = liveDevice(handle);
  if (!device) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  device->notify = routine;
  device->notifyParam = param;
  return TRUE;
}

}  // namespace ce::usb
