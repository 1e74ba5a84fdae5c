// The report pump: one interrupt transfer pending, every touch report turned into two
// absolute pointer events by the report thread.
#include <string.h>

#include "debug_print.h"
#include "usb_services.h"
#include "utp_reports.h"
#include "utpcusb.h"

#define TAVRIN_POINTER_DOWN 0x8002  // absolute, left button down
#define TAVRIN_POINTER_UP 0x8004    // absolute, left button up
#define TAVRIN_POINTER_MOVE 0x0001

namespace {
// Runs when the report thread leaves, by returning or by being unwound at termination.
struct ReportThreadExit {
  UTPCUSB* instance;
  ~ReportThreadExit() {
    if (instance->reportThreadPresence.Exchange(UTP_REPORT_THREAD_OUT) ==
        UTP_REPORT_THREAD_ABANDONED)
      delete instance;
  }
};

DWORD WINAPI RunReportThread(LPVOID instance) {
  ReportThreadExit exit = {static_cast<UTPCUSB*>(instance)};
  return exit.instance->ReportThread();
}
}  // namespace

BOOL UTPCUSB::StartReportPump(LPCUSB_INTERFACE usbInterfaceRecord) {
  usbInterface = usbInterfaceRecord;
  LPCUSB_ENDPOINT endpoint = &usbInterface->lpEndpoints[0];
  if ((endpoint->Descriptor.bmAttributes & USB_ENDPOINT_TYPE_MASK) != USB_ENDPOINT_TYPE_INTERRUPT)
    return FALSE;
  interruptPipe = usbFuncs->lpOpenPipe(usbDevice, &endpoint->Descriptor);
  if (interruptPipe == NULL) {
    NKDbgPrintfW(TEXT("TAVRIN: Error opening interrupt pipe\r\n"));
    return FALSE;
  }
  reportEvent = CreateEventW(NULL, FALSE, FALSE, NULL);
  if (reportEvent == NULL) {
    NKDbgPrintfW(TEXT("TAVRIN: Error on CreateEvent for connect event\r\n"));
    return FALSE;
  }
  reportThread = CreateThread(NULL, 0, RunReportThread, this, 0, NULL);
  if (reportThread == NULL) {
    NKDbgPrintfW(TEXT("TAVRIN: Error on CreateThread\r\n"));
    return FALSE;
  }
  return TRUE;
}

DWORD UTPCUSB::ReportThread() {
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
  if (!IssueReportTransfer()) return 0;
  while (stopRequested.Read() == 0) {
    WaitForSingleObject(reportEvent, INFINITE);
    if (stopRequested.Read() != 0) break;
    Sleep(0);
    if (!usbFuncs->lpIsTransferComplete(interruptTransfer)) break;
    if (!ProcessReport()) break;
  }
  return 0;
}

BOOL UTPCUSB::IssueReportTransfer() {
  // Once teardown has begun, the transfers are its own.
  if (stopRequested.Read() != 0) return FALSE;
  if (interruptTransfer != NULL) usbFuncs->lpCloseTransfer(interruptTransfer);
  DWORD length = usbInterface->lpEndpoints[0].Descriptor.wMaxPacketSize;
  if (length > TAVRIN_REPORT_BUFFER_SIZE) length = TAVRIN_REPORT_BUFFER_SIZE;
  interruptTransfer =
      usbFuncs->lpIssueInterruptTransfer(interruptPipe, OnReportTransferComplete, this,
                                         TAVRIN_REPORT_TRANSFER_FLAGS, length, reportBuffer, 0);
  if (interruptTransfer == NULL) {
    NKDbgPrintfW(TEXT("TAVRIN::IssueInterruptTransfer Error!!!\r\n"));
    return FALSE;
  }
  return TRUE;
}

BOOL UTPCUSB::ProcessReport() {
  DWORD bytes = 0;
  DWORD error = 0;
  if (!usbFuncs->lpGetTransferStatus(interruptTransfer, &bytes, &error)) {
    NKDbgPrintfW(TEXT("!TAVRIN: Error in GetTransferStatus(0x%X)\r\n"), Low32(interruptTransfer));
    return FALSE;
  }
  TouchReport report;
  memcpy(&report, reportBuffer, sizeof(report));
  if (bytes != UTP_TOUCH_REPORT_SIZE ||
      (report.reportId != UTP_REPORT_ID_TOUCH && report.reportId != UTP_REPORT_ID_TOUCH_ALT)) {
    memset(reportBuffer, 0, sizeof(reportBuffer));
    return FALSE;
  }
  // A thread that resumes after teardown gave up on it injects nothing.
  if (stopRequested.Read() != 0) return FALSE;
  const bool contact = TouchReportInContact(report);
  const DWORD flags = contact ? TAVRIN_POINTER_DOWN : TAVRIN_POINTER_UP;
  const DWORD x = static_cast<DWORD>(TouchReportX(report)) << 4;
  const DWORD y = static_cast<DWORD>(TouchReportY(report)) << 4;
  pointerX.Write(static_cast<LONG>(x));
  pointerY.Write(static_cast<LONG>(y));
  pointerPressed.Write(contact ? 1 : 0);
  mouse_event(flags, x, y, 0, 0);
  mouse_event(flags | TAVRIN_POINTER_MOVE, x, y, 0, 0);
  memset(reportBuffer, 0, sizeof(reportBuffer));
  return IssueReportTransfer();
}

// A device pulled out while the pen is down sends no report without contact: the button
// would stay pressed, and the system would take the next tap for the end of this touch.
void UTPCUSB::ReleasePointer() {
  if (pointerPressed.Exchange(0) != 0)
    mouse_event(TAVRIN_POINTER_UP, static_cast<DWORD>(pointerX.Read()),
                static_cast<DWORD>(pointerY.Read()), 0, 0);
}

DWORD CALLBACK OnReportTransferComplete(LPVOID instance) {
  UTPCUSB* self = static_cast<UTPCUSB*>(instance);
  if (self->reportEvent != NULL) EventModify(self->reportEvent, EVENT_SET);
  return 0;
}
