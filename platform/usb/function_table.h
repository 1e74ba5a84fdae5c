// The function table handed to a client driver's USBDeviceAttach.
#pragma once
#include <usbdi.h>

namespace ce::usb {

LPCUSB_FUNCS functionTable();

}  // namespace ce::usb
