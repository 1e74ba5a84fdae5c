// The stack's records of plugged devices, open pipes and issued transfers, shared by
// its parts (stack.cpp: plug to unplug; stack_transfers.cpp; stack_capture.cpp).
#pragma once
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "usb/stack.h"

namespace ce::usb {

constexpr uintptr_t kDeviceTag = 1;
constexpr uintptr_t kPipeTag = 2;
constexpr uintptr_t kTransferTag = 3;

inline DWORD errorOf(Status status) {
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

class PortImpl final : public Port {
 public:
  explicit PortImpl(std::weak_ptr<DeviceEntry> device) : device_(std::move(device)) {}
  void interruptReady(uint8_t address) override;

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
  ClientState clientState = ClientState::lookingUp;
  std::u16string clientDll;
  bool gone = false;
  bool refusesTransfers = false;  // asked once at plug: the model is never called under the lock
  LPDEVICE_NOTIFY_ROUTINE notify = nullptr;
  LPVOID notifyParam = nullptr;
  std::vector<std::shared_ptr<TransferEntry>> active;  // issued, not complete, in order
  std::map<uint8_t, std::deque<Packet>> stash;         // packets no transfer was waiting for
  std::unique_ptr<SerialQueue> hub;                    // enumeration, attach, notification

  std::string ids() const;  // "7643:0001"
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
  DWORD bytes = 0;
  DWORD error = USB_NOT_COMPLETE_ERROR;
  bool routineRunning = false;
  std::thread::id routineThread;
};

}  // namespace ce::usb
