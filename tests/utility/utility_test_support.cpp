#include "utility_test_support.h"

#include <sstream>

#include "ce/clock.h"
#include "ce/image.h"
#include "ce/screen.h"
#include "command_client.h"

namespace {

constexpr char16_t kFakeKey[] = u"Drivers\\UtilityTest\\FakeUTP";
constexpr char16_t kFakeModule[] = u"\\Windows\\FakeUTP.dll";

void SetString(HKEY key, LPCWSTR name, const std::u16string& value) {
  RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>((value.size() + 1) * sizeof(char16_t)));
}

}  // namespace

std::vector<BYTE> Bytes(const std::string& hex) {
  std::vector<BYTE> out;
  std::istringstream words(hex);
  std::string word;
  while (words >> word) out.push_back(static_cast<BYTE>(std::stoul(word, nullptr, 16)));
  return out;
}

uint32_t Pixel(int x, int y) {
  return ce::screen::pixel(x, y);
}

void UtilityTest::SetUp() {
  ce::screen::init(640, 480);
  // The exchanges sleep 50 to 200 ms of device time per attempt.
  ce::clock::setSpeed(50);
}

void UtilityTest::TearDown() {
  DeviceHandle = INVALID_HANDLE_VALUE;
}

FakeUtpController& UtilityTest::PlugFakeController() {
  HMODULE module = ce::image::loadHostModule(FAKE_UTP_MODULE, kFakeModule);
  EXPECT_NE(module, nullptr);
  auto instance =
      reinterpret_cast<FakeUtpController* (*)()>(GetProcAddressW(module, u"FakeUtpInstance"));
  EXPECT_NE(instance, nullptr);
  fake_ = instance();

  HKEY key = nullptr;
  DWORD disposition = 0;
  EXPECT_EQ(
      RegCreateKeyExW(HKEY_LOCAL_MACHINE, kFakeKey, 0, nullptr, 0, 0, nullptr, &key, &disposition),
      ERROR_SUCCESS);
  SetString(key, u"DLL", kFakeModule);
  SetString(key, u"Prefix", u"UTP");
  DWORD index = 1;
  RegSetValueExW(key, u"Index", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&index), sizeof index);
  RegCloseKey(key);
  EXPECT_NE(ActivateDevice(kFakeKey, 0), nullptr);

  DeviceHandle =
      CreateFileW(u"UTP1:", 0, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_NE(DeviceHandle, INVALID_HANDLE_VALUE);
  return *fake_;
}

HINSTANCE UtilityTest::NorvikInstance() {
  HMODULE module = ce::image::loadHostModule(NORVIK_MODULE, u"\\Storage Card\\Setup\\Norvik.exe");
  EXPECT_NE(module, nullptr);
  return module;
}

void UtilityTest::PumpMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

bool UtilityTest::DispatchPosted(HWND window, UINT message) {
  MSG msg;
  if (!PeekMessageW(&msg, window, message, message, PM_REMOVE)) return false;
  DispatchMessageW(&msg);
  return true;
}
