// A calibration run started from the dialog's action, driven tick by tick by sending
// WM_TIMER directly, with the fake controller streaming the raw packets.
#pragma once
#include "calibration_state.h"
#include "raw_packet_encoding.h"
#include "utility_test_support.h"

// Pixel positions of the nine targets on the 640 x 480 screen.
inline POINT TargetPixel(int index) {
  static const POINT kPixels[9] = {{31, 456}, {320, 456}, {608, 456}, {608, 240}, {320, 240},
                                   {31, 240}, {31, 23},   {320, 23},  {608, 23}};
  return kPixels[index];
}

// The table a controller holds before a run: parameter p holds 0x0F00 + p, above every
// reading a calibration writes.
inline WORD PreviousTableValue(int p) {
  return static_cast<WORD>(0x0F00 + p);
}
inline void HoldPreviousTable(FakeUtpController& fake) {
  for (int p = 0; p < 50; ++p) fake.parameters[static_cast<BYTE>(p)] = PreviousTableValue(p);
}

class CalibrationRunTest : public UtilityTest {
 protected:
  // StartCalibration with a controller that answers everything; the window must open.
  void StartRun();
  void Ticks(int count);
  // Queues `contacts` contact packets with these readings, two per read, then a lift
  // when `lift` is set.
  void QueueTouch(int contacts, int x, int y, bool lift);
  // Queues a whole touch per target, each with its own readings, and ticks through them
  // until WM_CALIBRATION_DONE has been dispatched.
  void CalibrateAllTargets();
  // The readings QueueTouch gives target k in CalibrateAllTargets.
  static CalibrationPoint ReadingsOf(int target);
  // Commands sent from now on.
  std::vector<std::string> CommandsSince(size_t callIndex) const;

  FakeUtpController* fake = nullptr;
  HWND window = nullptr;
};
