// The USB host stack: plugged device models, their enumeration and client attach, the
// handles a client driver holds (device, pipe, transfer) and the transfers themselves.
// One lock guards all of it; device models and client routines are never called under it.
#pragma once
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <ce/live_counts.h>
#include <ce/usb_host.h>
#include <usbdi.h>

#include "usb/descriptor_parser.h"
#include "usb/serial_queue.h"
#include "usb/usbmon_capture.h"

namespace ce::usb {

struct DeviceEntry;
struct PipeEntry;
struct TransferEntry;

class Stack {
 public:
  static Stack& instance();

  int plug(std::shared_ptr<Device> model);
  void unplug(int id);
  bool waitIdle(uint32_t deviceMs) { return activity_.waitIdle(deviceMs); }
  bool accepted(int id);
  std::vector<PluggedDevice> pluggedDevices();
  void interruptReady(const std::shared_ptr<DeviceEntry>& device, uint8_t address);

  // The function table's operations; handles are checked, failures set the last error.
  // `call` names the table entry that issues a control transfer.
  LPCUSB_DEVICE getDeviceInfo(USB_HANDLE device);
  USB_PIPE openPipe(USB_HANDLE device, LPCUSB_ENDPOINT_DESCRIPTOR endpoint);
  BOOL closePipe(USB_PIPE pipe);
  USB_TRANSFER issueControl(USB_HANDLE device, LPTRANSFER_NOTIFY_ROUTINE routine, LPVOID param,
                            DWORD flags, const Setup& setup, LPVOID buffer, const char* call);
  USB_TRANSFER issueInterrupt(USB_PIPE pipe, LPTRANSFER_NOTIFY_ROUTINE routine, LPVOID param,
                              DWORD length, LPVOID buffer);  // always IN
  BOOL isTransferComplete(USB_TRANSFER transfer);
  BOOL getTransferStatus(USB_TRANSFER transfer, LPDWORD bytes, LPDWORD error);
  BOOL closeTransfer(USB_TRANSFER transfer);
  BOOL registerNotification(USB_HANDLE device, LPDEVICE_NOTIFY_ROUTINE routine, LPVOID param);

 private:
  Stack() = default;

  void enumerateAndAttach(const std::shared_ptr<DeviceEntry>& device);
  bool enumerate(DeviceEntry& device);
  void attachClient(DeviceEntry& device);
  void notifyClosed(const std::shared_ptr<DeviceEntry>& device);
  Status enumerationRequest(DeviceEntry& device, const Setup& setup, std::vector<uint8_t>& data);

  void runControl(const std::shared_ptr<TransferEntry>& transfer);
  void pullInterrupts(const std::shared_ptr<DeviceEntry>& device, uint8_t address);
  void runRoutine(const std::shared_ptr<TransferEntry>& transfer);

  // Under the lock.
  std::shared_ptr<DeviceEntry> liveDevice(USB_HANDLE handle);
  std::shared_ptr<TransferEntry> findTransfer(USB_TRANSFER handle);
  bool mayIssue(const DeviceEntry& device);
  void submitRecord(const TransferEntry& transfer, uint8_t address);
  void completeRecord(const TransferEntry& transfer, uint8_t address);
  void complete(const std::shared_ptr<TransferEntry>& transfer, DWORD bytes, DWORD error);
  void release(const std::shared_ptr<TransferEntry>& transfer);
  void keepTransfer(const std::shared_ptr<TransferEntry>& transfer);
  uintptr_t nextHandle(uintptr_t tag);

  std::mutex mutex_;
  ce::live::Counter transferCount_{"transfers"};
  ce::sched::Condition routineDone_;
  int awaitingRoutines_ = 0;  // in closeTransfer's wait: with none, a routine's end notifies nobody
  Activity activity_;
  SerialQueue worker_{activity_, "USB stack"};  // transfers and completion routines
  int nextId_ = 1;
  uintptr_t nextHandle_ = 0x1000;
  uint64_t nextCaptureId_ = 1;
  std::map<int, std::shared_ptr<DeviceEntry>> devices_;
  std::map<uintptr_t, std::shared_ptr<DeviceEntry>> deviceHandles_;
  std::map<uintptr_t, std::shared_ptr<PipeEntry>> pipes_;
  std::map<uintptr_t, std::shared_ptr<TransferEntry>> transfers_;
  // The entry of the last transfer released, empty, for the next one issued: a client that
  // issues one transfer after the other then adds none to the heap for its handle.
  decltype(transfers_)::node_type spareTransferNode_;
  std::map<int, bool> accepted_;
};

}  // namespace ce::usb
