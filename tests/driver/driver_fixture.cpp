#include "driver_fixture.h"

#include <ce/clock.h>
#include <ce/image.h>
#include <ce/registry_host.h>
#include <ce/trace.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace driver_test {

DriverBuild ArmBuild7643() {
  return {TAVRIN1_ARM_FILE, u"\\Storage Card\\Setup\\1\\TAVRIN1.dll",
          u"Drivers\\USB\\LoadClients\\7643_1\\Default\\Default\\UTPSTRM", 1};
}
DriverBuild X86Build7643() {
  return {TAVRIN1_X86_FILE, u"\\Storage Card\\Setup\\1\\TAVRIN1.dll",
          u"Drivers\\USB\\LoadClients\\7643_1\\Default\\Default\\UTPSTRM", 1};
}
DriverBuild X86Build7165() {
  return {TAVRIN2_X86_FILE, u"\\Storage Card\\Setup\\2\\TAVRIN2.dll",
          u"Drivers\\USB\\LoadClients\\7165_5480\\Default\\Default\\UTPSTRM", 2};
}

std::vector<std::string> TraceLines(const char* kind) {
  std::vector<std::string> lines;
  for (const ce::trace::Line& line : ce::trace::lines())
    if (line.kind == kind) lines.push_back(line.text);
  return lines;
}

int FindTrace(const char* kind, const std::string& text, int from) {
  const std::vector<std::string> lines = TraceLines(kind);
  for (int i = from; i < static_cast<int>(lines.size()); ++i)
    if (lines[i].find(text) != std::string::npos) return i;
  return -1;
}

bool Eventually(const std::function<bool()>& done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < until) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return done();
}

void DriverTest::SetUp() {
  static std::atomic<int> serial{0};
  build_ = build();
  ce::clock::setSpeed(50);
  ce::registry::clear();
  ce::trace::clear();
  baseline_ = ce::live::all();

  root_ = std::filesystem::temp_directory_path() /
          ("driver_test_" + std::to_string(getpid()) + "_" + std::to_string(serial++));
  std::filesystem::create_directories(root_);
  ce::image::setRoot(root_);
  const std::filesystem::path target = ce::image::hostPath(build_.cePath);
  std::filesystem::create_directories(target.parent_path());
  std::filesystem::copy_file(build_.hostFile, target);

  writeDefaultKey();
  module_ = LoadLibraryW(build_.cePath);
  ASSERT_NE(module_, nullptr) << "cannot load " << build_.hostFile;
  attach_ = exported<AttachFn>("USBDeviceAttach");
  ioControl_ = exported<IoControlFn>("UTP_IOControl");
  ASSERT_NE(attach_, nullptr);
  ASSERT_NE(ioControl_, nullptr);
}

void DriverTest::TearDown() {
  if (attached_ && usb.notificationRegistered()) usb.notify(USB_CLOSE_DEVICE);
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

void DriverTest::writeDefaultKey() {
  HKEY key = nullptr;
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, build_.keyPath, 0, nullptr, 0, 0, nullptr, &key,
                            &disposition),
            ERROR_SUCCESS);
  const std::u16string dll = build_.cePath;
  RegSetValueExW(key, u"DLL", 0, REG_SZ, reinterpret_cast<const BYTE*>(dll.c_str()),
                 static_cast<DWORD>((dll.size() + 1) * sizeof(char16_t)));
  const std::u16string prefix = u"UTP";
  RegSetValueExW(key, u"Prefix", 0, REG_SZ, reinterpret_cast<const BYTE*>(prefix.c_str()),
                 static_cast<DWORD>((prefix.size() + 1) * sizeof(char16_t)));
  RegCloseKey(key);
  setDword(u"Index", build_.index);
  setDword(u"Rotation", 0);
  setDword(u"ReportMode", 0);
  setDword(u"HIDMode", 2);
  setDword(u"EnableRight", 1);
}

void DriverTest::setDword(const char16_t* name, DWORD value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, build_.keyPath, 0, KEY_ALL_ACCESS, &key),
            ERROR_SUCCESS);
  RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
  RegCloseKey(key);
}

void DriverTest::deleteValue(const char16_t* name) {
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, build_.keyPath, 0, KEY_ALL_ACCESS, &key),
            ERROR_SUCCESS);
  RegDeleteValueW(key, name);
  RegCloseKey(key);
}

bool DriverTest::readDword(const char16_t* name, DWORD& value) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, build_.keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS)
    return false;
  DWORD type = 0;
  DWORD size = sizeof(value);
  const LONG result =
      RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  return result == ERROR_SUCCESS && type == REG_DWORD && size == sizeof(value);
}

BOOL DriverTest::attach(BOOL* accepted) {
  BOOL accept = 7;
  const BOOL result =
      attach_(usb.device(), usb.funcs(), &usb.usbInterface, u"UTPSTRM", &accept, nullptr, 0);
  if (accepted != nullptr) *accepted = accept;
  attached_ = attached_ || result;
  return result;
}

BOOL DriverTest::detach() {
  const BOOL result = usb.notify(USB_CLOSE_DEVICE);
  attached_ = false;
  return result;
}

DriverTest::IoResult DriverTest::ioctl(DWORD code, const Bytes& in, DWORD outLen) {
  IoResult result{};
  Bytes input = in;
  result.out.assign(outLen, 0xEE);
  result.bytes = 0xDEADBEEF;
  SetLastError(0);
  result.ok =
      ioControl_(1, code, input.empty() ? nullptr : input.data(), static_cast<DWORD>(input.size()),
                 result.out.empty() ? nullptr : result.out.data(), outLen, &result.bytes);
  result.error = GetLastError();
  return result;
}

void DriverTest::expectNothingLeft() {
  EXPECT_TRUE(Eventually([&] { return liveDelta("threads") == 0; }));
  EXPECT_EQ(liveDelta("events"), 0);
  EXPECT_EQ(liveDelta("stream-devices"), 0);
  EXPECT_EQ(usb.openPipes(), 0);
  EXPECT_EQ(usb.openTransfers(), 0);
  EXPECT_EQ(usb.doubleCloses(), 0);
}

}  // namespace driver_test
