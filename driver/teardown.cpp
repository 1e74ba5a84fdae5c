// Creation of the instance record and its release in a fixed order.
#include "utpcusb.h"

#define TAVRIN_THREAD_STOP_MS 1000

UTPCUSB::UTPCUSB(USB_HANDLE device) : usbDevice(device) {
  InitializeCriticalSection(&lock);
  // A failure here goes unnoticed: every command exchange then fails.
  commandEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

void UTPCUSB::Teardown() {
  HANDLE handle = activeHandle.exchange(nullptr);
  if (handle != nullptr) DeactivateDevice(handle);

  // Set before the event is signalled, so the thread finds it on waking and leaves its loop.
  stopRequested = 1;

  if (reportEvent != nullptr) EventModify(reportEvent, EVENT_SET);
  if (reportThread != nullptr) {
    // The thread has one second to leave; after that it is terminated, and the flag lets
    // LeaveToReportThread settle who frees the instance.
    if (WaitForSingleObject(reportThread, TAVRIN_THREAD_STOP_MS) != WAIT_OBJECT_0) {
      TerminateThread(reportThread, 0xFFFFFFFF);
      reportThreadTerminated = true;
    }
    CloseHandle(reportThread);
    reportThread = nullptr;
  }
  if (reportEvent != nullptr) {
    CloseHandle(reportEvent);
    reportEvent = nullptr;
  }
  // The report thread injects nothing more.
  ReleasePointer();

  if (commandEvent != nullptr) {
    CloseHandle(commandEvent);
    commandEvent = nullptr;
  }

  // Transfers are closed before the pipe they run on, and only now, since the report thread closes
  // and reissues interruptTransfer itself.
  if (const LPCUSB_FUNCS funcs = usbFuncs; funcs != nullptr) {
    if (featureTransfer != nullptr) funcs->lpCloseTransfer(featureTransfer);
    if (commandTransfer != nullptr) funcs->lpCloseTransfer(commandTransfer);
    if (interruptTransfer != nullptr) funcs->lpCloseTransfer(interruptTransfer);
    if (interruptPipe != nullptr) funcs->lpClosePipe(interruptPipe);
  }
  featureTransfer = nullptr;
  commandTransfer = nullptr;
  interruptTransfer = nullptr;
  interruptPipe = nullptr;

  DeleteCriticalSection(&lock);
}

// The exchange picks one owner: an old value of IN means the thread's exit object has yet to run
// and will delete the instance on finding ABANDONED; OUT means it has passed, and the caller
// deletes.
bool UTPCUSB::LeaveToReportThread() {
  return reportThreadTerminated &&
         reportThreadPresence.exchange(UTP_REPORT_THREAD_ABANDONED) == UTP_REPORT_THREAD_IN;
}
