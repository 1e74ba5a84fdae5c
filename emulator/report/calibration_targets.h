// The nine targets of the utility's calibration run, in its measuring order, and the
// entries of the controller's 5 x 5 table that receive their averaged readings.
#pragma once
#include <array>

namespace ce::cesim {

struct CalibrationTarget {
  int x, y;   // 1/2048 of the screen, y downward
  int entry;  // table entry e: x in parameter 2e, y in 2e + 1
  const char* place;
};

// A serpentine: bottom row left to right, middle row right to left, top row left to right.
// Table rows count from the bottom, so the bottom targets fill entries 0, 2 and 4.
constexpr std::array<CalibrationTarget, 9> kCalibrationTargets{{{102, 1946, 0, "bottom left"},
                                                                {1024, 1946, 2, "bottom centre"},
                                                                {1946, 1946, 4, "bottom right"},
                                                                {1946, 1024, 14, "middle right"},
                                                                {1024, 1024, 12, "centre"},
                                                                {102, 1024, 10, "middle left"},
                                                                {102, 102, 20, "top left"},
                                                                {1024, 102, 22, "top centre"},
                                                                {1946, 102, 24, "top right"}}};

// A position in 1/2048 of a side of `size` pixels, as the utility draws it.
constexpr int targetPixel(int size, int units) {
  return (size * units) >> 11;
}

}  // namespace ce::cesim
