// A stand-in for the USB stack's function table, for tests, benchmarks and fuzzers that
// must see exact bytes: it records every call and completes transfers the way its user
// says.
#pragma once
#include <windows.h>

#include <usbdi.h>

#include <ce/scheduler.h>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace driver_test {

using Bytes = std::vector<uint8_t>;

struct ControlRecord {
  std::array<uint8_t, 8> setup;
  DWORD flags;
  Bytes data;          // OUT: the bytes sent; IN: the bytes returned
  int64_t issuedAtUs;  // device time, in microseconds, when the driver issued it
};

// A transfer or the pipe closed, and what of the driver's was still alive at that moment
// (platform objects of the device counted as ce::live counts them).
struct CloseRecord {
  std::string what;  // "control", "interrupt", "feature" transfer, or "pipe"
  int64_t streamDevices;
  int64_t events;
};

// One SetFeature call as the driver made it.
struct FeatureRecord {
  DWORD flags;
  WORD selector;
  UCHAR index;
  bool withRoutine;  // a completion routine or a parameter was passed
};

// Answers a GET_REPORT: the 12 reply bytes, given the last SET_REPORT data.
using Controller = std::function<Bytes(const Bytes& lastCommand)>;
Bytes AcknowledgeEverything(const Bytes& lastCommand);
Bytes NeverAnswer(const Bytes& lastCommand);

class FakeUsb {
 public:
  FakeUsb();
  ~FakeUsb();
  FakeUsb(const FakeUsb&) = delete;
  FakeUsb& operator=(const FakeUsb&) = delete;

  LPCUSB_FUNCS funcs() const { return &funcs_; }
  USB_HANDLE device() const;

  // What GetDeviceInfo reports: one configuration, one interface, one interrupt IN
  // endpoint with wMaxPacketSize 8. Tests change these before the attach.
  USB_ENDPOINT endpoint{};
  USB_INTERFACE usbInterface{};
  USB_CONFIGURATION config{};
  USB_DEVICE usbDevice{};

  bool noDeviceInfo = false;
  bool pipeFails = false;
  bool interruptFails = false;
  bool vendorFails = false;
  bool statusFails = false;
  // Runs at the start of every GetTransferStatus, on the caller's thread.
  std::function<void()> duringStatus;
  Controller controller = AcknowledgeEverything;
  // 0: a control transfer has ended when the stack returns it. Otherwise it ends (its
  // data arrives, its routine runs) this many ms of device time later.
  DWORD controlEndsAfterMs = 0;

  std::vector<ControlRecord> controls();
  // The data of every SET_REPORT, in order.
  std::vector<Bytes> commandsSent();
  size_t replyRequests();

  // Interrupt transfers.
  size_t interruptsIssued();
  DWORD lastInterruptLength();
  DWORD lastInterruptFlags();
  USB_TRANSFER lastInterruptTransfer();
  // Ends the pending interrupt transfer with `data` (cut to the transfer's length).
  void completeInterrupt(const Bytes& data);
  // The same, false when no transfer is pending (the report is dropped).
  bool tryCompleteInterrupt(const Bytes& data);
  // Ends it with `data` in its buffer (cut to its length) while GetTransferStatus reports
  // `bytes` and `error`, whatever the data: a stack's report need not match what it wrote.
  bool tryEndInterrupt(const Bytes& data, DWORD bytes, DWORD error);
  // Runs the pending transfer's completion routine while the transfer itself goes on, as
  // a spurious wake-up; false when none is pending.
  bool wakeWithoutEnding();
  // Until `count` interrupt transfers have been issued (false after a bounded wait).
  bool waitInterruptsIssued(size_t count);

  std::vector<FeatureRecord> features();
  // The priority of the thread that issued the latest interrupt transfer.
  int lastInterruptPriority();

  // The registered notification routine, called as the stack would.
  bool notificationRegistered();
  BOOL notify(DWORD code);

  int openPipes();
  int openTransfers();
  int doubleCloses();
  // Control transfers the driver closed before they had ended (it did not wait for them).
  int controlsClosedBeforeTheirEnd();
  std::vector<CloseRecord> closes();

  // Drops the records of control transfers and feature requests, so that a long run
  // (a fuzzer's) stays small.
  void forgetCalls();

  // The routines behind the table (public for the table's static thunks).
  struct Transfer {
    const char* kind = "";
    bool complete = false;
    bool closed = false;
    DWORD bytes = 0;
    DWORD error = USB_NO_ERROR;
    LPTRANSFER_NOTIFY_ROUTINE routine = nullptr;
    LPVOID parameter = nullptr;
    LPVOID buffer = nullptr;
    DWORD length = 0;
  };
  LPCUSB_DEVICE getDeviceInfo();
  USB_PIPE openPipe();
  BOOL closePipe(USB_PIPE pipe);
  USB_TRANSFER issueVendor(LPTRANSFER_NOTIFY_ROUTINE routine, LPVOID parameter, DWORD flags,
                           LPCUSB_DEVICE_REQUEST setup, LPVOID buffer);
  USB_TRANSFER issueInterrupt(LPTRANSFER_NOTIFY_ROUTINE routine, LPVOID parameter, DWORD flags,
                              DWORD length, LPVOID buffer);
  BOOL isComplete(USB_TRANSFER transfer);
  BOOL status(USB_TRANSFER transfer, LPDWORD bytes, LPDWORD error);
  BOOL closeTransfer(USB_TRANSFER transfer);
  USB_TRANSFER setFeature(LPTRANSFER_NOTIFY_ROUTINE routine, LPVOID parameter, DWORD flags,
                          WORD selector, UCHAR index);
  BOOL registerNotification(LPDEVICE_NOTIFY_ROUTINE routine, LPVOID parameter);

 private:
  Transfer* newTransfer(const char* kind);
  void noteClose(const char* what);

  USB_FUNCS funcs_{};
  std::mutex mutex_;
  ce::sched::Condition changed_;
  std::vector<ControlRecord> controls_;
  Bytes lastCommand_;
  std::deque<std::unique_ptr<Transfer>> transfers_;
  Transfer* pendingInterrupt_ = nullptr;
  size_t interruptsIssued_ = 0;
  DWORD lastInterruptLength_ = 0;
  DWORD lastInterruptFlags_ = 0;
  Transfer* lastInterrupt_ = nullptr;
  std::vector<FeatureRecord> features_;
  int lastInterruptPriority_ = 0;
  int openPipes_ = 0;
  int doubleCloses_ = 0;
  int controlsClosedEarly_ = 0;
  std::vector<CloseRecord> closes_;
  // Control transfers that end later: each on a thread of its own.
  struct LateEnd {
    FakeUsb* usb;
    Transfer* transfer;
    LPTRANSFER_NOTIFY_ROUTINE routine;
    LPVOID parameter;
    LPVOID buffer;
    Bytes data;
    WORD length;
    DWORD afterMs;
  };
  static DWORD WINAPI EndLate(LPVOID parameter);
  std::vector<HANDLE> lateEnds_;
  LPDEVICE_NOTIFY_ROUTINE notifyRoutine_ = nullptr;
  LPVOID notifyParameter_ = nullptr;
};

// "01 0A 01 53 50 ..." as bytes.
Bytes Hex(const char* text);
std::string HexText(const Bytes& bytes);

}  // namespace driver_test
