#include "utility_test_support.h"

#include <cstdlib>
#include <sstream>

#include "ce/clock.h"
#include "ce/screen.h"
#include "command_client.h"
#include "fake_utp_setup.h"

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
  fake_ = ActivateFakeUtp();
  EXPECT_NE(fake_, nullptr);
  if (fake_ == nullptr) std::abort();
  return *fake_;
}

HINSTANCE UtilityTest::NorvikInstance() {
  HINSTANCE module = LoadNorvikModule();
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
