// One tick of the calibration timer: the reply read, the raw bytes fed to the assembler
// and the drawing of that tick. Its budget is the timer period of 20 ms.
//   BM_CalibrationTick: the read answered by the fake stream driver with exactly ten bytes
//     (two contact packets), so the assembler and the drawing do their full work.
//   BM_CalibrationTickThroughDriver: the read goes through TAVRIN1 and the USB stack to the
//     virtual controller in raw mode with the pen down, as on the device.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <device/touch_controller.h>

#include "calibration_state.h"
#include "calibration_window.h"
#include "ce/image.h"
#include "ce/screen.h"
#include "ce/usb_host.h"
#include "command_client.h"
#include "fake_utp_setup.h"
#include "program.h"

namespace {

// Two contact packets at the middle of the raw range.
const std::vector<BYTE> kTwoPackets = {0xC0, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00};

// A Calibration window without a timer of its own: only the ticks sent here run.
HWND OpenCalibrationWindow() {
  CalibrationState.active = 0;
  CalibrationState.pointCount = 9;
  if (!CreateCalibrationWindow(ProgramInstance)) return nullptr;
  return CalibrationState.window;
}

// Keeps the run in its blinking, summing stage, whatever the ticks fed.
void HoldTheStage() {
  CalibrationState.currentPoint = 4;
  CalibrationState.sampleCount = 12;
  CalibrationState.blinkCount = 100;
}

void ReportBudget(benchmark::State& state) {
  // The share of the 20 ms period one tick takes in wall time (0.001 is 0.1 %).
  state.counters["share_of_period"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 0.020,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_CalibrationTick(benchmark::State& state) {
  ce::screen::init(640, 480);
  FakeUtpController* fake = ActivateFakeUtp();
  ProgramInstance = LoadNorvikModule();
  if (fake == nullptr || ProgramInstance == nullptr) {
    state.SkipWithError("the fake UTP1: or the Norvik module is missing");
    return;
  }
  fake->rawMode = true;
  HWND window = OpenCalibrationWindow();
  if (window == nullptr) {
    state.SkipWithError("no Calibration window");
    return;
  }
  for (auto _ : state) {
    fake->rawChunks.push_back(kTwoPackets);
    SendMessageW(window, WM_TIMER, CALIBRATION_TIMER_ID, 0);
    HoldTheStage();
    fake->calls.clear();
  }
  ReportBudget(state);
  DestroyWindow(window);
  CloseHandle(DeviceHandle);
  DeviceHandle = INVALID_HANDLE_VALUE;
}
BENCHMARK(BM_CalibrationTick)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The installer's client key for 7643/1, but with index 2, so that the fake keeps UTP1:.
bool WriteDriverKey() {
  const char16_t* path = u"Drivers\\USB\\LoadClients\\7643_1\\Default\\Default\\UTPSTRM";
  HKEY key = nullptr;
  DWORD disposition = 0;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, 0, nullptr, &key, &disposition) !=
      ERROR_SUCCESS) {
    return false;
  }
  auto text = [&](LPCWSTR name, const std::u16string& value) {
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * 2));
  };
  auto number = [&](LPCWSTR name, DWORD value) {
    RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
  };
  text(u"DLL", u"\\Storage Card\\Setup\\1\\TAVRIN1.dll");
  text(u"Prefix", u"UTP");
  number(u"Index", 2);
  number(u"Rotation", 0);
  number(u"ReportMode", 0);
  number(u"HIDMode", 2);
  number(u"EnableRight", 1);
  RegCloseKey(key);
  return true;
}

void BM_CalibrationTickThroughDriver(benchmark::State& state) {
  ce::screen::init(640, 480);
  ProgramInstance = LoadNorvikModule();
  ce::image::setRoot(CE_IMAGE_DIR);
  std::string error;
  ce::device::ControllerConfig config;
  auto controller = ce::device::TouchController::create(config, error);
  if (ProgramInstance == nullptr || controller == nullptr || !WriteDriverKey()) {
    state.SkipWithError("no Norvik module, controller or driver key");
    return;
  }
  int id = ce::usb::plug(controller);
  ce::usb::waitIdle(20000);
  DeviceHandle =
      CreateFileW(u"UTP2:", 0, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (DeviceHandle == INVALID_HANDLE_VALUE || !SetCrMode(TRUE)) {
    state.SkipWithError("TAVRIN1 did not open UTP2: or the controller refused \"CR\"");
    ce::usb::unplug(id);
    return;
  }
  controller->penDown(320, 240);
  HWND window = OpenCalibrationWindow();
  for (auto _ : state) {
    SendMessageW(window, WM_TIMER, CALIBRATION_TIMER_ID, 0);
    HoldTheStage();
  }
  ReportBudget(state);
  controller->penUp();
  SetCrMode(FALSE);
  DestroyWindow(window);
  CloseHandle(DeviceHandle);
  DeviceHandle = INVALID_HANDLE_VALUE;
  ce::usb::unplug(id);
}
BENCHMARK(BM_CalibrationTickThroughDriver)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
