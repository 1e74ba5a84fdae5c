// The driver unit-test fixture: a fresh copy of the driver (DriverImage) attached to the
// fake USB stack, and helpers to call its control codes and read the trace.
#pragma once
#include <windows.h>

#include <ce/live_counts.h>
#include <gtest/gtest.h>
#include <usbdi.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "driver_image.h"
#include "fake_usb.h"

namespace driver_test {

using AttachFn = BOOL (*)(USB_HANDLE, LPCUSB_FUNCS, LPCUSB_INTERFACE, LPCWSTR, LPBOOL,
                          LPCUSB_DRIVER_SETTINGS, DWORD);
using IoControlFn = BOOL (*)(DWORD, DWORD, PBYTE, DWORD, PBYTE, DWORD, PDWORD);

// Every trace line of a kind, in order.
std::vector<std::string> TraceLines(const char* kind);
// Position of the first trace line of `kind` containing `text` at or after `from`, or -1.
int FindTrace(const char* kind, const std::string& text, int from = 0);
// Polls `done` every ms of device time, for at most 10 s of it.
bool Eventually(const std::function<bool()>& done);

// Live platform objects, counted from the moment the fixture was made.
class LiveBaseline {
 public:
  LiveBaseline() : baseline_(ce::live::all()) {}
  int64_t delta(const char* name) { return ce::live::count(name) - baseline_[name]; }
  int64_t before(const char* name) { return baseline_[name]; }

 private:
  std::map<std::string, int64_t> baseline_;
};

class DriverTest : public ::testing::Test {
 protected:
  virtual DriverBuild build() { return ArmBuild7643(); }
  void SetUp() override;
  void TearDown() override;

  BOOL attach(BOOL* accepted = nullptr);
  // Notification code 1, as at unplug.
  BOOL detach();

  // Calls UTP_IOControl; `out` is sized to outLen and filled with 0xEE first. The input
  // length is the whole of `in` unless `inLen` says less.
  struct IoResult {
    BOOL ok;
    DWORD bytes;  // 0xDEADBEEF when untouched
    DWORD error;  // last error after the call, 0 before it
    Bytes out;
  };
  IoResult ioctl(DWORD code, const Bytes& in, DWORD outLen, DWORD inLen = 0xFFFFFFFF);

  template <typename Fn>
  Fn exported(const char* name) {
    return image_->exported<Fn>(name);
  }
  void setDword(const char16_t* name, DWORD value) { image_->setDword(name, value); }
  void setValue(const char16_t* name, DWORD type, const Bytes& data) {
    image_->setValue(name, type, data.data(), static_cast<DWORD>(data.size()));
  }
  void deleteValue(const char16_t* name) { image_->deleteValue(name); }
  bool readDword(const char16_t* name, DWORD& value) { return image_->readDword(name, value); }
  std::u16string keyPath() const { return image_->build().keyPath; }

  int64_t liveDelta(const char* name) { return live_->delta(name); }
  int64_t liveBefore(const char* name) { return live_->before(name); }
  // Threads, events, handles, registry keys and stream devices as before the test, and
  // nothing open at the fake.
  void expectNothingLeft();

  FakeUsb usb;
  std::unique_ptr<LiveBaseline> live_;
  std::unique_ptr<DriverImage> image_;
  HMODULE module_ = nullptr;
  AttachFn attach_ = nullptr;
  IoControlFn ioControl_ = nullptr;
  bool attached_ = false;
};

}  // namespace driver_test
