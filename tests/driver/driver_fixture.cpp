#include "driver_fixture.h"

#include <ce/trace.h>

namespace driver_test {

std::vector<std::string> TraceLines(const char* kind) {
  std::vector<std::string> lines;
  for (const ce::trace::Line& line : ce::trace::lines())
    if (line.kind == kind) lines.push_back(line.text);
  return lines;
}

// `from` counts lines of this kind alone, not positions in the whole trace.
int FindTrace(const char* kind, const std::string& text, int from) {
  const std::vector<std::string> lines = TraceLines(kind);
  for (int i = from; i < static_cast<int>(lines.size()); ++i)
    if (lines[i].find(text) != std::string::npos) return i;
  return -1;
}

bool Eventually(const std::function<bool()>& done) {
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < 10000) {
    if (done()) return true;
    Sleep(1);
  }
  // One last check, for a condition that came true during the final sleep.
  return done();
}

void DriverTest::SetUp() {
  ce::trace::clear();
  // Taken before the driver loads, so whatever loading creates counts as a difference.
  live_ = std::make_unique<LiveBaseline>();
  image_ = std::make_unique<DriverImage>(build());
  module_ = image_->module();
  ASSERT_NE(module_, nullptr) << "cannot load " << build().hostFile;
  attach_ = exported<AttachFn>("USBDeviceAttach");
  ioControl_ = exported<IoControlFn>("UTP_IOControl");
  ASSERT_NE(attach_, nullptr);
  ASSERT_NE(ioControl_, nullptr);
}

void DriverTest::TearDown() {
  if (attached_ && usb.notificationRegistered()) usb.notify(USB_CLOSE_DEVICE);
  // A finished thread leaves the live count a moment after its handle is signalled.
  Eventually([&] { return liveDelta("threads") <= 0; });
  image_.reset();
}

BOOL DriverTest::attach(BOOL* accepted) {
  // Neither TRUE nor FALSE, so a test can tell when the driver left it unwritten.
  BOOL accept = 7;
  const BOOL result =
      attach_(usb.device(), usb.funcs(), &usb.usbInterface, u"UTPSTRM", &accept, nullptr, 0);
  if (accepted != nullptr) *accepted = accept;
  // A failed second attach must not make TearDown forget the first.
  attached_ = attached_ || result;
  return result;
}

BOOL DriverTest::detach() {
  const BOOL result = usb.notify(USB_CLOSE_DEVICE);
  attached_ = false;
  return result;
}

DriverTest::IoResult DriverTest::ioctl(DWORD code, const Bytes& in, DWORD outLen, DWORD inLen) {
  IoResult result{};
  Bytes input = in;
  result.out.assign(outLen, 0xEE);
  result.bytes = 0xDEADBEEF;
  SetLastError(0);
  result.ok = ioControl_(1, code, input.empty() ? nullptr : input.data(),
                         std::min(inLen, static_cast<DWORD>(input.size())),
                         result.out.empty() ? nullptr : result.out.data(), outLen, &result.bytes);
  result.error = GetLastError();
  return result;
}

void DriverTest::expectNothingLeft() {
  EXPECT_TRUE(Eventually([&] { return liveDelta("threads") == 0; }));
  EXPECT_EQ(liveDelta("events"), 0);
  // Thread handles included: an ended thread's object lives on while a handle is open.
  EXPECT_EQ(liveDelta("handles"), 0);
  EXPECT_EQ(liveDelta("registry-keys"), 0);
  EXPECT_EQ(liveDelta("stream-devices"), 0);
  EXPECT_EQ(usb.openPipes(), 0);
  EXPECT_EQ(usb.openTransfers(), 0);
  EXPECT_EQ(usb.doubleCloses(), 0);
}

}  // namespace driver_test
