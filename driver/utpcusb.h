// The driver's single instance record and its operations.
#pragma once
#include <windows.h>

#include <usbdi.h>

#include "command_channel_gate.h"
#include "shared_value.h"

// A node of the pending queue; the link is the node's second field.
struct UTPQueueNode {
  DWORD data;
  UTPQueueNode* next;
};

struct UTPCapturePoint {
  UTPCapturePoint() : x(0), y(0) {}
  SharedValue x;
  SharedValue y;
};

#define UTP_CAPTURE_POINTS 9

#define UTP_REPORT_THREAD_IN 0
#define UTP_REPORT_THREAD_OUT 1
#define UTP_REPORT_THREAD_ABANDONED 2

class UTPCUSB {
 public:
  explicit UTPCUSB(USB_HANDLE device);

  // Set before the stream device appears, so that a client may use the channel at once.
  // usbFuncs is written before functionTableKnown: a thread that reads functionTableKnown
  // as 1 reads the table too.
  void PublishFunctionTable(LPCUSB_FUNCS funcs);
  bool FunctionTableKnown() const;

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

  SharedValue activeHandle;  // HandleValue of the activation handle, 0 for none
  SharedValue stopRequested;
  CRITICAL_SECTION lock;
  HANDLE reportEvent;
  HANDLE reportThread;
  USB_HANDLE usbDevice;
  USB_PIPE interruptPipe;
  USB_TRANSFER interruptTransfer;
  USB_TRANSFER commandTransfer;
  LPCUSB_FUNCS usbFuncs;
  SharedValue functionTableKnown;
  LPCUSB_INTERFACE usbInterface;
  UTPQueueNode* queueHead;
  UTPQueueNode* queueTail;
  SharedValue queueCount;
  BYTE reportBuffer[8];
  HANDLE commandEvent;
  // Client threads, the attach and the report thread may meet on these single values
  // without a lock: each is read and written whole. The settings hold a byte each.
  SharedValue captureValid;
  UTPCapturePoint capturePoints[UTP_CAPTURE_POINTS];
  SharedValue captureParam;
  SharedValue capturePointIndex;
  SharedValue captureDone;
  SharedValue captureArmed;
  SharedValue ReportMode;
  SharedValue Rotation;
  SharedValue HIDMode;
  SharedValue EnableRight;

  // Beyond the record proper: the attach-time feature request, kept so teardown can
  // release it; the command channel's turn-taking; control-code calls in flight; the
  // pointer as the report thread last left it, so teardown can let go of its button.
  USB_TRANSFER featureTransfer;
  CommandChannelGate channelGate;
  SharedValue ioUsers;
  SharedValue pointerPressed;  // 1 while the report thread left the button down
  SharedValue pointerX;
  SharedValue pointerY;

  // A report thread that teardown had to terminate may still be running on a platform
  // that ends terminated threads only at their next wait. Whichever of the two comes
  // last, the thread on its way out or the destroy, frees the instance: the exchange of
  // reportThreadPresence decides which, and its barrier orders the teardown's writes
  // before the thread's delete.
  bool reportThreadTerminated;
  SharedValue reportThreadPresence;
  // After the teardown: true when the terminated report thread will free the instance.
  bool LeaveToReportThread();

 private:
  BOOL SetSetting(SharedValue& setting, LPCWSTR valueName, BYTE value, BYTE* out, DWORD outLen,
                  PDWORD actualOut);
  BOOL ClearQueue(BYTE* out, DWORD outLen, PDWORD actualOut);
};

// Completion and notification routines handed to the USB stack.
DWORD CALLBACK OnReportTransferComplete(LPVOID instance);
DWORD CALLBACK OnCommandTransferComplete(LPVOID instance);
BOOL CALLBACK OnDeviceNotification(LPVOID instance, DWORD code, LPDWORD* info1, LPDWORD* info2,
                                   LPDWORD* info3, LPDWORD* info4);
