// One tick of the calibration timer: the reply read through UTP1:, ten raw bytes fed to
// the assembler (two contact packets) and the drawing of that tick. Its budget is the
// timer period of 20 ms.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "calibration_state.h"
#include "calibration_window.h"
#include "ce/screen.h"
#include "fake_utp_setup.h"
#include "program.h"

namespace {

// Two contact packets at the middle of the raw range.
const std::vector<BYTE> kTwoPackets = {0xC0, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00};

void BM_CalibrationTick(benchmark::State& state) {
  ce::screen::init(640, 480);
  FakeUtpController* fake = ActivateFakeUtp();
  ProgramInstance = LoadNorvikModule();
  if (fake == nullptr || ProgramInstance == nullptr) {
    state.SkipWithError("the fake UTP1: or the Norvik module is missing");
    return;
  }
  fake->rawMode = true;
  // No timer of its own: only the ticks sent here run.
  CalibrationState.active = 0;
  CalibrationState.pointCount = 9;
  if (!CreateCalibrationWindow(ProgramInstance)) {
    state.SkipWithError("no Calibration window");
    return;
  }
  HWND window = CalibrationState.window;
  for (auto _ : state) {
    fake->rawChunks.push_back(kTwoPackets);
    SendMessageW(window, WM_TIMER, CALIBRATION_TIMER_ID, 0);
    // Keep the run in its blinking, summing state and the call log small.
    CalibrationState.sampleCount = 12;
    CalibrationState.blinkCount = 100;
    fake->calls.clear();
  }
  state.counters["budget_share"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 0.020,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  DestroyWindow(window);
}
BENCHMARK(BM_CalibrationTick)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
