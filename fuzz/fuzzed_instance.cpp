#include "fuzzed_instance.h"

#include <ce/trace.h>

#include <cstdlib>

#include "instance.h"

namespace fuzz {

driver_test::FakeUsb& fakeUsb() {
  static driver_test::FakeUsb usb;
  return usb;
}

UTPCUSB& fuzzedInstance() {
  static UTPCUSB* instance = [] {
    driver_test::FakeUsb& usb = fakeUsb();
    UTPCUSB* created = nullptr;
    if (CreateInstance(usb.device(), &created) != instanceCreated) std::abort();
    created->PublishFunctionTable(usb.funcs());
    created->usbInterface = &usb.usbInterface;
    created->interruptPipe = usb.openPipe();
    if (!created->IssueReportTransfer()) std::abort();
    return created;
  }();
  return *instance;
}

void replyWith(const std::vector<uint8_t>& reply) {
  fakeUsb().controller = [reply](const driver_test::Bytes&) { return reply; };
}

void forgetOutput() {
  ce::trace::clear();
  fakeUsb().forgetCalls();
}

}  // namespace fuzz
