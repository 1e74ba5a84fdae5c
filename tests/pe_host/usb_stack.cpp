#include "usb_stack.h"

#include "usb_stack_state.h"

namespace pe_host {

UsbStack::Impl& stack() {
  static UsbStack::Impl* impl = [] {
    UsbStack::Impl* made = new UsbStack::Impl;
    made->worker = std::thread([made] { made->runWorker(); });
    made->worker.detach();
    return made;
  }();
  return *impl;
}

void PortToStack::interruptReady(uint8_t) {
  UsbStack::Impl& s = stack();
  {
    std::lock_guard<std::mutex> hold(s.lock);
    if (s.gone) return;
  }
  s.post([&s] { s.pullInterrupts(); });
}

UsbStack& UsbStack::instance() {
  static UsbStack* made = new UsbStack;
  return *made;
}

UsbStack::UsbStack() : impl_(&stack()) {}

void UsbStack::plug(std::shared_ptr<ce::usb::Device> model) {
  Impl& s = *impl_;
  {
    std::lock_guard<std::mutex> hold(s.lock);
    s.model = std::move(model);
    s.refusesTransfers = s.model->refusesTransfers();
    s.deviceHandle = s.newHandle(kDeviceTag);
    s.gone = false;
    s.notify = nullptr;
    s.stash.clear();
  }
  s.model->connected(&s.port);
  std::thread hub([&s] {
    if (s.enumerate()) s.attach();
  });
  hub.join();
}

void UsbStack::unplug() {
  Impl& s = *impl_;
  {
    std::lock_guard<std::mutex> hold(s.lock);
    if (s.gone) return;
    s.gone = true;
    const auto pending = s.active;
    for (const auto& transfer : pending) s.complete(transfer, 0, USB_DEVICE_NOT_RESPONDING_ERROR);
    s.stash.clear();
  }
  s.model->disconnected();
  logLine("usb", "unplug " + s.ids);
  std::thread hub([&s] { s.notifyClosed(); });
  hub.join();
  std::lock_guard<std::mutex> hold(s.lock);
  s.deviceHandle = 0;
  s.awaitingFollowUp = false;
  s.model.reset();
}

bool UsbStack::plugged() const {
  std::lock_guard<std::mutex> hold(impl_->lock);
  return !impl_->gone;
}

bool UsbStack::quiet() {
  Impl& s = *impl_;
  std::lock_guard<std::mutex> hold(s.lock);
  if (!s.work.empty() || s.working) return false;
  // A client that stays quiet that long has stopped its pump; it is not waited for again
  // until its next transfer.
  if (s.awaitingFollowUp && quietMs() >= kFollowUpQuietMs) s.awaitingFollowUp = false;
  return !s.awaitingFollowUp;
}

}  // namespace pe_host
