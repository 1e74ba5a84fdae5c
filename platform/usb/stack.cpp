#include "usb/stack.h"

#include <cstdio>

#include <ce/trace.h>
#include <windows.h>

#include "kernel/wide_text.h"
#include "usb/client_lookup.h"
#include "usb/control_trace.h"
#include "usb/function_table.h"
#include "usb/stack_entries.h"

namespace ce::usb {

namespace {

constexpr uint8_t kGetDescriptor = 0x06;
constexpr uint8_t kSetConfiguration = 0x09;

std::string fileName(std::u16string_view cePath) {
  const size_t slash = cePath.find_last_of(u"\\/");
  return ce::text::toUtf8(slash == std::u16string_view::npos ? cePath : cePath.substr(slash + 1));
}

}  // namespace

// Both ids print in decimal, the product padded to at least four digits. Needs record, which is
// null until enumerate has stored it.
std::string DeviceEntry::ids() const {
  const auto& d = record->device().Descriptor;
  char text[32];
  std::snprintf(text, sizeof(text), "%u:%04u", d.idVendor, d.idProduct);
  return text;
}

// The port holds its device weakly because the entry owns the port; a signal that comes after the
// entry is gone does nothing.
void PortImpl::interruptReady(uint8_t address) {
  if (auto device = device_.lock()) Stack::instance().interruptReady(device, address);
}

Stack& Stack::instance() {
  // Never destroyed: its threads may still be parked when the process ends.
  static Stack* stack = new Stack;
  return *stack;
}

// Steps of 0x10 leave the low four bits free for the tag: the first device handle is 0x1010 | 1 =
// 0x1011. Call it under the lock.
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
    // Stays within 2 to 127: id 1 gives 2, id 126 gives 127, and id 127 starts again at 2.
    device->address = static_cast<uint8_t>(1 + (device->id - 1) % 126 + 1);
    device->model = std::move(model);
    device->port = std::make_unique<PortImpl>(device);
    device->hub = std::make_unique<SerialQueue>(activity_, "USB hub");
    devices_[device->id] = device;
    accepted_[device->id] = false;
  }
  // Called outside the lock and before enumeration is posted, so the model has its port before its
  // first control request.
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
  const Status status = controlTransfer(*device.model, setup, exchange.in, {}, data);
  ce::trace::emit("usb", controlTraceLine(setup, data, status));
  std::lock_guard lock(mutex_);
  exchange.buffer = data.data();
  exchange.bytes = static_cast<DWORD>(data.size());
  exchange.error = errorOf(status);
  completeRecord(exchange, device.address);
  return status;
}

// Fails only without a usable device descriptor; then no handle is published and no client is
// looked up. If the configuration cannot be read, it goes on with an empty one.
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
    // The total length is in bytes 2 and 3, low byte first: 0x29 and 0x00 give 41. The first
    // request fetches 9 bytes to learn it, the second the whole configuration.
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

  {
    std::lock_guard lock(mutex_);
    // Record and handle are stored under one lock, so a handle found in the map has a record
    // behind it.
    device.record = std::move(record);
    deviceHandles_[device.handle] = devices_[device.id];
  }
  ce::trace::emit("usb", "plug " + device.ids());
  return true;
}

// Runs on the hub thread after enumerate has succeeded. Each way out leaves its own clientState,
// which pluggedDevices reports.
void Stack::attachClient(DeviceEntry& device) {
  const auto& descriptor = device.record->device().Descriptor;
  const auto client = findClient(descriptor.idVendor, descriptor.idProduct, descriptor.bcdDevice);
  auto conclude = [&](ClientState state) {
    std::lock_guard lock(mutex_);
    device.clientState = state;
  };
  if (!client) {
    ce::trace::emit("usb", "no client for " + std::to_string(descriptor.idVendor) + "_" +
                               std::to_string(descriptor.idProduct));
    conclude(ClientState::noKey);
    return;
  }
  {
    std::lock_guard lock(mutex_);
    // Stored before loading, so the path is reported even when the load fails.
    device.clientDll = client->dll;
  }
  const std::string file = fileName(client->dll);
  HMODULE module = LoadLibraryW(client->dll.c_str());
  if (!module) {
    ce::trace::emit("usb", "load failed " + ce::text::toUtf8(client->dll) +
                               " error=" + std::to_string(GetLastError()));
    conclude(ClientState::notLoaded);
    return;
  }
  auto attach = reinterpret_cast<LPUSB_DEVICE_ATTACH>(
      reinterpret_cast<void*>(GetProcAddressW(module, u"USBDeviceAttach")));
  if (!attach) {
    ce::trace::emit("usb", "no USBDeviceAttach in " + file);
    conclude(ClientState::noAttach);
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
  // Called without the lock because the client may use the function table from inside its attach,
  // and those operations take mutex_.
  const BOOL result = attach(reinterpret_cast<USB_HANDLE>(device.handle), functionTable(), first,
                             device.clientName.c_str(), &accept, &device.settings, 0);
  // The client must both return nonzero and set accept; since accept starts as FALSE, success
  // alone counts as a refusal.
  const bool taken = result && accept;
  {
    std::lock_guard lock(mutex_);
    accepted_[device.id] = taken;
    device.clientState = taken ? ClientState::attached : ClientState::refused;
  }
  ce::trace::emit("usb", "attach " + file + " accepted=" + (taken ? "1" : "0"));
}

// Returns after the closing notification has run, since resetting the hub joins its thread. So it
// must not be called from that thread. A second call for the same id finds gone set and does
// nothing.
void Stack::unplug(int id) {
  std::shared_ptr<DeviceEntry> device;
  std::string name;
  {
    std::lock_guard lock(mutex_);
    auto it = devices_.find(id);
    if (it == devices_.end() || it->second->gone) return;
    device = it->second;
    device->gone = true;
    // A copy, because complete removes each transfer from active.
    const auto pending = device->active;
    for (const auto& transfer : pending) complete(transfer, 0, USB_DEVICE_NOT_RESPONDING_ERROR);
    device->stash.clear();
    // The record is written by enumeration under this lock.
    name = device->record ? device->ids() : std::string("device");
  }
  device->model->disconnected();
  ce::trace::emit("usb", "unplug " + name);
  device->hub->post([this, device] { notifyClosed(device); });
  device->hub.reset();  // after a running attach and the notification
}

// Runs on the hub thread, never on the worker, which it waits for.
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
  // The handle is dropped only after the routine returns, so the client can still use it to clean
  // up during the notification.
  deviceHandles_.erase(device->handle);
  devices_.erase(device->id);
}

// Gives the outcome of the attach, even after unplug, as the entry in accepted_ is kept. Unknown
// ids and devices whose attach has not finished give false.
bool Stack::accepted(int id) {
  std::lock_guard lock(mutex_);
  auto it = accepted_.find(id);
  return it != accepted_.end() && it->second;
}

std::vector<PluggedDevice> Stack::pluggedDevices() {
  std::lock_guard lock(mutex_);
  std::vector<PluggedDevice> out;
  for (const auto& [id, device] : devices_) {
    // Leaves out devices being removed and those with no descriptors to report yet.
    if (device->gone || !device->record) continue;
    const auto& d = device->record->device().Descriptor;
    std::u16string under = clientKeyPath(d.idVendor, d.idProduct, USB_NO_INFO, USB_NO_INFO,
                                         USB_NO_INFO, USB_NO_INFO, USB_NO_INFO, USB_NO_INFO, u"");
    under.pop_back();  // the backslash before the client's name
    out.push_back({d.idVendor, d.idProduct, device->clientState, under, device->clientDll});
  }
  return out;
}

}  // namespace ce::usb
