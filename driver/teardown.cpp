// Creation of the instance record and its release in a fixed order.
#include <string.h>

#include "utpcusb.h"

#define TAVRIN_THREAD_STOP_MS 1000

UTPCUSB::UTPCUSB(USB_HANDLE device)
    : activeHandle(0),
      stopRequested(0),
      reportEvent(NULL),
      reportThread(NULL),
      usbDevice(device),
      interruptPipe(NULL),
      interruptTransfer(NULL),
      commandTransfer(NULL),
      usbFuncs(NULL),
      functionTableKnown(0),
      usbInterface(NULL),
      queueHead(NULL),
      queueTail(NULL),
      queueCount(0),
      commandEvent(NULL),
      captureValid(0),
      captureParam(0),
      capturePointIndex(0),
      captureDone(0),
      captureArmed(0),
      ReportMode(0),
      Rotation(0),
      HIDMode(0),
      EnableRight(0),
      featureTransfer(NULL),
      ioUsers(0),
      pointerPressed(0),
      pointerX(0),
      pointerY(0),
      reportThreadTerminated(false),
      reportThreadPresence(UTP_REPORT_THREAD_IN) {
  memset(reportBuffer, 0, sizeof(reportBuffer));
  InitializeCriticalSection(&lock);
  // A failure here goes unnoticed: every command exchange then fails.
  commandEvent = CreateEventW(NULL, TRUE, FALSE, NULL);
}

void UTPCUSB::Teardown() {
  const LONG handle = activeHandle.Exchange(0);
  if (handle != 0) DeactivateDevice(HandleFromValue(handle));

  stopRequested.Write(1);

  if (reportEvent != NULL) EventModify(reportEvent, EVENT_SET);
  if (reportThread != NULL) {
    if (WaitForSingleObject(reportThread, TAVRIN_THREAD_STOP_MS) != WAIT_OBJECT_0) {
      TerminateThread(reportThread, 0xFFFFFFFF);
      reportThreadTerminated = true;
    }
    CloseHandle(reportThread);
    reportThread = NULL;
  }
  if (reportEvent != NULL) {
    CloseHandle(reportEvent);
    reportEvent = NULL;
  }
  // The report thread injects nothing more.
  ReleasePointer();

  if (commandEvent != NULL) {
    CloseHandle(commandEvent);
    commandEvent = NULL;
  }

  const LPCUSB_FUNCS funcs = usbFuncs;
  if (funcs != NULL) {
    if (featureTransfer != NULL) funcs->lpCloseTransfer(featureTransfer);
    if (commandTransfer != NULL) funcs->lpCloseTransfer(commandTransfer);
    if (interruptTransfer != NULL) funcs->lpCloseTransfer(interruptTransfer);
    if (interruptPipe != NULL) funcs->lpClosePipe(interruptPipe);
  }
  featureTransfer = NULL;
  commandTransfer = NULL;
  interruptTransfer = NULL;
  interruptPipe = NULL;

  DeleteCriticalSection(&lock);
}

bool UTPCUSB::LeaveToReportThread() {
  return reportThreadTerminated &&
         reportThreadPresence.Exchange(UTP_REPORT_THREAD_ABANDONED) == UTP_REPORT_THREAD_IN;
}

void UTPCUSB::PublishFunctionTable(LPCUSB_FUNCS funcs) {
  usbFuncs = funcs;
  functionTableKnown.Write(1);
}

bool UTPCUSB::FunctionTableKnown() const {
  return functionTableKnown.Read() != 0;
}
