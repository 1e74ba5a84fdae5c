// The process-wide instance shared by the USB entry and the stream entry. Control-code
// calls hold a reference while they run; destroying the instance first unhooks it, so
// no new call can reach it, then waits for the calls in flight. That wait is bounded:
// at unplug the USB stack completes pending transfers with an error and refuses new
// ones, so every exchange in progress ends.
#pragma once
#include <windows.h>

#include <usbdi.h>

class UTPCUSB;

enum CreateResult { instanceCreated, instanceAlreadyPresent, instanceOutOfMemory };

// Creates the instance and stores it in the instance pointer, unless one exists.
CreateResult CreateInstance(USB_HANDLE device, UTPCUSB** created);

// The current instance with a reference taken, or null; ReleaseInstance drops it.
UTPCUSB* AcquireInstance();
void ReleaseInstance(UTPCUSB* instance);

// Teardown and free; the instance pointer is cleared if it points to this instance.
void DestroyInstance(UTPCUSB* instance);
