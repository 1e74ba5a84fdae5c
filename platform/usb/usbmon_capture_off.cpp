// The capture of a build without libpcap (one for a target other than the host's): it
// never opens, so its handles stay null.
#include "usb/usbmon_capture.h"

namespace ce::usb {

UsbmonCapture::~UsbmonCapture() = default;

bool UsbmonCapture::open(const std::filesystem::path& file, std::string& error) {
  error = "this build has no USB capture (it is built without libpcap)";
  return false;
}

bool UsbmonCapture::close(std::string& error) {
  error.clear();
  return true;
}

bool UsbmonCapture::isOpen() const {
  return open_.load();
}

void UsbmonCapture::write(const UsbmonEvent& event) {}

}  // namespace ce::usb
