// The capture of a core-only build, which has no libpcap for its target: it never opens.
#include "usb/usbmon_capture.h"

namespace ce::usb {

UsbmonCapture::~UsbmonCapture() = default;

bool UsbmonCapture::open(const std::filesystem::path& file, std::string& error) {
  error = "this build has no USB capture (core-only)";
  return false;
}

void UsbmonCapture::close() {}

bool UsbmonCapture::isOpen() const {
  return false;
}

void UsbmonCapture::write(const UsbmonEvent& event) {}

}  // namespace ce::usb
