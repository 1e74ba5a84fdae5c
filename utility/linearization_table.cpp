#include "linearization_table.h"

#include "command_client.h"
#include "utp_commands.h"

namespace {

const int kColumns = 5;

// The table entry of each target: rows from the bottom, in the serpentine order of measuring.
const int kTargetEntry[CALIBRATION_TARGETS] = {0, 2, 4, 14, 12, 10, 20, 22, 24};

// The reading parameter p (0x00..0x31) holds: the x of entry p / 2 for even p, else its y.
LONG ParameterReading(const LinearizationTable& points, int p) {
  const CalibrationPoint& entry = points[(p - UTP_PARAM_LINEARIZATION_FIRST) / 2];
  return (p - UTP_PARAM_LINEARIZATION_FIRST) % 2 == 0 ? entry.x : entry.y;
}

CalibrationPoint& At(LinearizationTable& t, int row, int column) {
  return t[row * kColumns + column];
}

// Floor of the half and of the quarter (arithmetic shifts), per axis.
CalibrationPoint Midpoint(CalibrationPoint a, CalibrationPoint b) {
  const CalibrationPoint midpoint = {(a.x + b.x) >> 1, (a.y + b.y) >> 1};
  return midpoint;
}
CalibrationPoint CellCentre(CalibrationPoint a, CalibrationPoint b, CalibrationPoint c,
                            CalibrationPoint d) {
  const CalibrationPoint centre = {(a.x + b.x + c.x + d.x) >> 2, (a.y + b.y + c.y + d.y) >> 2};
  return centre;
}

}  // namespace

void BuildLinearizationTable(LinearizationTable& points) {
  CalibrationPoint averages[CALIBRATION_TARGETS];
  for (int k = 0; k < CALIBRATION_TARGETS; ++k) averages[k] = points[k];
  const CalibrationPoint origin = {0, 0};
  for (int e = 0; e < LINEARIZATION_ENTRIES; ++e) points[e] = origin;
  for (int k = 0; k < CALIBRATION_TARGETS; ++k) points[kTargetEntry[k]] = averages[k];

  // Between two target lines: the floored midpoint of the neighbours on that line.
  for (int row = 0; row < kColumns; row += 2) {
    for (int column = 1; column < kColumns; column += 2) {
      At(points, row, column) = Midpoint(At(points, row, column - 1), At(points, row, column + 1));
    }
  }
  for (int row = 1; row < kColumns; row += 2) {
    for (int column = 0; column < kColumns; column += 2) {
      At(points, row, column) = Midpoint(At(points, row - 1, column), At(points, row + 1, column));
    }
  }
  // Cell centres from the four floored neighbours, not from the targets.
  for (int row = 1; row < kColumns; row += 2) {
    for (int column = 1; column < kColumns; column += 2) {
      At(points, row, column) =
          CellCentre(At(points, row - 1, column), At(points, row, column - 1),
                     At(points, row, column + 1), At(points, row + 1, column));
    }
  }
}

BOOL WriteLinearizationTable(const LinearizationTable& points) {
  for (int p = UTP_PARAM_LINEARIZATION_FIRST; p <= UTP_PARAM_LINEARIZATION_LAST; ++p) {
    WORD value = static_cast<WORD>(ParameterReading(points, p));
    if (!SetParameter(static_cast<BYTE>(p), value)) return 0;
  }
  return 1;
}
