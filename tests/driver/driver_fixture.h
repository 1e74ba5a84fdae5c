// A freshly loaded copy of the driver per test (its own image folder, so the
// process-wide state starts over), the client key with the installer's defaults, the
// fake USB stack, and helpers to read the trace.
#pragma once
#include <windows.h>

#include <gtest/gtest.h>
#include <usbdi.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <ce/live_counts.h>

#include "fake_usb.h"

namespace driver_test {

struct DriverBuild {
  const char* hostFile;     // the built module
  const char16_t* cePath;   // where the image holds it
  const char16_t* keyPath;  // client key under HKEY_LOCAL_MACHINE, as the installer writes it
  DWORD index;              // stream index: UTP1: or UTP2:
};
DriverBuild ArmBuild7643();
DriverBuild X86Build7643();
DriverBuild X86Build7165();

using AttachFn = BOOL (*)(USB_HANDLE, LPCUSB_FUNCS, LPCUSB_INTERFACE, LPCWSTR, LPBOOL,
                          LPCUSB_DRIVER_SETTINGS, DWORD);
using IoControlFn = BOOL (*)(DWORD, DWORD, PBYTE, DWORD, PBYTE, DWORD, PDWORD);

// Every trace line of a kind, in order.
std::vector<std::string> TraceLines(const char* kind);
// Position of the first trace line of `kind` containing `text` at or after `from`, or -1.
int FindTrace(const char* kind, const std::string& text, int from = 0);
// Polls `done` on the host for a bounded time.
bool Eventually(const std::function<bool()>& done);

class DriverTest : public ::testing::Test {
 protected:
  virtual DriverBuild build() { return ArmBuild7643(); }
  void SetUp() override;
  void TearDown() override;

  // The client key as the installer writes it.
  void writeDefaultKey();
  void setDword(const char16_t* name, DWORD value);
  void deleteValue(const char16_t* name);
  bool readDword(const char16_t* name, DWORD& value);

  BOOL attach(BOOL* accepted = nullptr);
  // Notification code 1, as at unplug.
  BOOL detach();

  // Calls UTP_IOControl; `out` is sized to outLen and filled with 0xEE first.
  struct IoResult {
    BOOL ok;
    DWORD bytes;  // 0xDEADBEEF when untouched
    DWORD error;  // last error after the call, 0 before it
    Bytes out;
  };
  IoResult ioctl(DWORD code, const Bytes& in, DWORD outLen);

  template <typename Fn>
  Fn exported(const char* name) {
    std::u16string wide(name, name + std::char_traits<char>::length(name));
    return reinterpret_cast<Fn>(
        reinterpret_cast<void (*)()>(GetProcAddressW(module_, wide.c_str())));
  }

  int64_t liveDelta(const char* name) { return ce::live::count(name) - baseline_[name]; }
  // Threads, events and stream devices as before the test, and nothing open at the fake.
  void expectNothingLeft();

  std::u16string keyPath() const { return build_.keyPath; }

  FakeUsb usb;
  DriverBuild build_{};
  HMODULE module_ = nullptr;
  AttachFn attach_ = nullptr;
  IoControlFn ioControl_ = nullptr;
  bool attached_ = false;
  std::filesystem::path root_;
  std::map<std::string, int64_t> baseline_;
};

}  // namespace driver_test
