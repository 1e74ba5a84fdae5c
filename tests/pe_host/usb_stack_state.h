// The USB stack's state and its worker, shared by the stack's plug side (usb_stack.cpp) and
// its function table (usb_function_table.cpp): the device's records, its pipes and
// transfers, the work queue, the enumeration, the attach and the close notification.
#pragma once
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

#include "checked_call.h"
#include "client_module.h"
#include "descriptor_records.h"
#include "device_memory.h"
#include "host_log.h"
#include "text.h"
#include "usb_stack.h"

#define USB_NO_ERROR 0x00000000
#define USB_STALL_ERROR 0x00000004
#define USB_DEVICE_NOT_RESPONDING_ERROR 0x00000005
#define USB_CANCELED_ERROR 0x00000101
#define USB_NOT_COMPLETE_ERROR 0x00000102

namespace pe_host {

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

inline DWORD errorOf(Status status) {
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
    std::vector<uint8_t> outData;
    {
      std::lock_guard<std::mutex> hold(lock);
      if (transfer->closed || transfer->complete) return;
      outData = transfer->outData;
    }
    const Setup& setup = transfer->setup;
    std::vector<uint8_t> data;
    const Status status = ce::usb::controlTransfer(*model, setup, transfer->in, outData, data);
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
    const bool in = (setup.bmRequestType & 0x80) != 0;
    const Status status = ce::usb::controlTransfer(*model, setup, in, {}, data);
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

// The one stack of the process.
UsbStack::Impl& stack();

}  // namespace pe_host
