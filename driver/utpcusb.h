// The driver's single instance record and its operations.
#pragma once
#include <windows.h>

#include <usbdi.h>

#include <atomic>

#include "command_channel_gate.h"

// A node of the pending queue; the link is the node's second field.
struct UTPQueueNode {
  DWORD data;
  UTPQueueNode* next;
};

struct UTPCapturePoint {
  std::atomic<LONG> x{0};
  std::atomic<LONG> y{0};
};

#define UTP_CAPTURE_POINTS 9

#define UTP_REPORT_THREAD_IN 0
#define UTP_REPORT_THREAD_OUT 1
#define UTP_REPORT_THREAD_ABANDONED 2

class UTPCUSB {
 public:
  explicit UTPCUSB(USB_HANDLE device);

  BOOL Activate(LPCUSB_FUNCS funcs);
  void Teardown();

  BOOL StartReportPump(LPCUSB_INTERFACE usbInterfaceRecord);
  BOOL IssueReportTransfer();
  BOOL ProcessReport();
  DWORD ReportThread();
  void ReleasePointer();

  // With the channel's transfer lock held.
  BOOL SendCommandReport(const BYTE* report, DWORD length);
  DWORD ReceiveReplyReport(BYTE* destination, DWORD capacity);
  BOOL SetParameter(BYTE index, WORD value);

  void LoadSettings();
  BOOL IoControl(DWORD code, const BYTE* in, DWORD inLen, BYTE* out, DWORD outLen,
                 PDWORD actualOut);

  std::atomic<HANDLE> activeHandle{nullptr};
  std::atomic<DWORD> stopRequested{0};
  CRITICAL_SECTION lock;
  HANDLE reportEvent = nullptr;
  HANDLE reportThread = nullptr;
  USB_HANDLE usbDevice;
  USB_PIPE interruptPipe = nullptr;
  USB_TRANSFER interruptTransfer = nullptr;
  USB_TRANSFER commandTransfer = nullptr;
  std::atomic<LPCUSB_FUNCS> usbFuncs{nullptr};  // set before the stream device appears
  LPCUSB_INTERFACE usbInterface = nullptr;
  UTPQueueNode* queueHead = nullptr;
  UTPQueueNode* queueTail = nullptr;
  std::atomic<DWORD> queueCount{0};
  BYTE reportBuffer[8] = {};
  HANDLE commandEvent = nullptr;
  // Client threads, the attach and the report thread may meet on these single values
  // without a lock: each is read and written whole.
  std::atomic<DWORD> captureValid{0};
  UTPCapturePoint capturePoints[UTP_CAPTURE_POINTS];
  std::atomic<BYTE> captureParam{0};
  std::atomic<BYTE> capturePointIndex{0};
  std::atomic<DWORD> captureDone{0};
  std::atomic<DWORD> captureArmed{0};
  std::atomic<BYTE> ReportMode{0};
  std::atomic<BYTE> Rotation{0};
  std::atomic<BYTE> HIDMode{0};
  std::atomic<BYTE> EnableRight{0};

  // Beyond the record proper: the attach-time feature request, kept so teardown can
  // release it; the command channel's turn-taking; control-code calls in flight; the
  // pointer as the report thread last left it, so teardown can let go of its button.
  USB_TRANSFER featureTransfer = nullptr;
  CommandChannelGate channelGate;
  std::atomic<LONG> ioUsers{0};
  std::atomic<bool> pointerPressed{false};
  std::atomic<DWORD> pointerX{0};
  std::atomic<DWORD> pointerY{0};

  // A report thread that teardown had to terminate may still be running on a platform
  // that ends terminated threads only at their next wait. Whichever of the two comes
  // last, the thread on its way out or the destroy, frees the instance.
  bool reportThreadTerminated = false;
  std::atomic<int> reportThreadPresence{UTP_REPORT_THREAD_IN};
  // After the teardown: true when the terminated report thread will free the instance.
  bool LeaveToReportThread();

 private:
  BOOL SetSetting(std::atomic<BYTE>& setting, LPCWSTR valueName, BYTE value, BYTE* out,
                  DWORD outLen, PDWORD actualOut);
  BOOL ClearQueue(BYTE* out, DWORD outLen, PDWORD actualOut);
};

// Completion and notification routines handed to the USB stack.
DWORD CALLBACK OnReportTransferComplete(LPVOID instance);
DWORD CALLBACK OnCommandTransferComplete(LPVOID instance);
BOOL CALLBACK OnDeviceNotification(LPVOID instance, DWORD code, LPDWORD* info1, LPDWORD* info2,
                                   LPDWORD* info3, LPDWORD* info4);
