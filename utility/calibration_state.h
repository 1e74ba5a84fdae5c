// The records of a calibration run: one program-wide CalibrationState.
#pragma once
#include <windows.h>

#define CALIBRATION_TIMER_ID 576
#define CALIBRATION_TIMER_PERIOD_MS 20
#define WM_CALIBRATION_DONE (WM_USER + 100)

#define CALIBRATION_TARGETS 9
#define LINEARIZATION_ENTRIES 25

// Two raw readings, or a point in 1/2048 screen units.
struct CalibrationPoint {
  LONG x;
  LONG y;
};

// One 5-byte packet of the controller's raw mode; byte 0 carries the sync bit.
struct RawPacket {
  BYTE bytes[5];
};

// The 5 x 5 table, entry e at row e / 5 (from the bottom) and column e % 5 (from the left).
typedef CalibrationPoint LinearizationTable[LINEARIZATION_ENTRIES];

struct CalibrationState {
  LONG active;                // 1 while a run is in progress
  BYTE pointCount;            // targets of the run; 9 while running
  BYTE currentPoint;          // target being measured; 9 once all are finished
  BYTE sampleCount;           // contact packets since the pen went down: 0..30, then held at 35
  RawPacket packet;           // the packet being assembled
  BYTE packetPos;             // where the next byte goes, 0..4
  BYTE tickCount;             // timer ticks since the last blink step
  LONG blinkCount;            // blink steps since the start or the last lift
  LinearizationTable points;  // sums, then averages, of targets 0..8; then the table
  UINT_PTR timerId;
  HWND window;
  HWND saveButton;
  HWND cancelButton;
};
extern struct CalibrationState CalibrationState;
