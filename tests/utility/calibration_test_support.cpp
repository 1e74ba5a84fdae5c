#include "calibration_test_support.h"

#include "main_dialog.h"
#include "program.h"

void CalibrationRunTest::StartRun() {
  fake = &PlugFakeController();
  ProgramInstance = NorvikInstance();
  StartCalibration();
  window = FindWindowW(u"Calibration", nullptr);
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(CalibrationState.window, window);
}

void CalibrationRunTest::Ticks(int count) {
  for (int i = 0; i < count; ++i) SendMessageW(window, WM_TIMER, CALIBRATION_TIMER_ID, 0);
}

void CalibrationRunTest::QueueTouch(int contacts, int x, int y, bool lift) {
  std::vector<BYTE> stream;
  for (int i = 0; i < contacts; ++i) Append(stream, RawPacketBytes(true, x, y));
  if (lift) Append(stream, RawPacketBytes(false, 0, 0));
  // Ten bytes make one read; the last may be shorter.
  for (size_t at = 0; at < stream.size(); at += 10) {
    size_t end = std::min(stream.size(), at + 10);
    fake->rawChunks.emplace_back(stream.begin() + at, stream.begin() + end);
  }
}

CalibrationPoint CalibrationRunTest::ReadingsOf(int target) {
  // Target 0 gives 300, 3800 and target 8 gives 3500, 1000.
  return {300 + 400 * target, 3800 - 350 * target};
}

void CalibrationRunTest::CalibrateAllTargets() {
  for (int k = 0; k < 9; ++k) QueueTouch(31, ReadingsOf(k).x, ReadingsOf(k).y, true);
  // The window posts itself message 1124 (WM_USER + 100) after the ninth target.
  for (int tick = 0; tick < 400 && !DispatchPosted(window, WM_USER + 100); ++tick) Ticks(1);
}

std::vector<std::string> CalibrationRunTest::CommandsSince(size_t callIndex) const {
  std::vector<std::string> out;
  for (size_t i = callIndex; i < fake->calls.size(); ++i) {
    if (fake->calls[i].code == 13) out.push_back(CommandLetters(fake->calls[i].input));
  }
  return out;
}
