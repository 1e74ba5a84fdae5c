// The USB stack as a CE client driver meets it: the function table handed to
// USBDeviceAttach, a hub thread that enumerates the plugged controller, finds its client key,
// loads the client and calls its attach (and at unplug its notification routine), and one
// worker thread that runs every transfer against the controller model and every completion
// routine. As cesim's stack: handles are tagged numbers, every transfer completes on the
// worker, unplug completes pending transfers with USB_DEVICE_NOT_RESPONDING_ERROR before the
// notification, and a control transfer leaves cesim's `usb` line.
#pragma once
#include <ce/usb_host.h>

#include <memory>

namespace pe_host {

class UsbStack {
 public:
  static UsbStack& instance();

  // Returns once the attach has run (or the plug ended without a client).
  void plug(std::shared_ptr<ce::usb::Device> model);
  // Returns once the notification routine has run.
  void unplug();
  bool plugged() const;
  // Nothing queued or running on the worker, and the client has issued its report transfer
  // on the pipe it opened and after each one that completed (or has been quiet for a while,
  // as a client whose pump stopped is).
  bool quiet();

  struct Impl;

 private:
  UsbStack();
  Impl* impl_;
};

}  // namespace pe_host
