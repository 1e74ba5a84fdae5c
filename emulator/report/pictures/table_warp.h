// How far the linearization table bends: its 25 raw readings beside the straight grid an
// affine panel would read, the affine fit of the nine targets' readings to their grid
// positions. The departures are what an affine calibration cannot follow.
#pragma once
#include <array>

#include <device/linearization.h>

#include "report/affine_fit.h"
#include "machine/controller.h"

namespace ce::cesim {

struct TableWarp {
  std::array<Point2, ce::device::kTableEntries> readings;  // entry e as the table holds it
  std::array<Point2, ce::device::kTableEntries> straight;  // entry e on the straight grid
  double largestDeparture = 0;                             // raw units
  double cellSpacing = 0;  // raw units: the straight grid's shortest cell side
};

// Entry e's place on the screen: u across, v down (row 0 at the bottom).
Point2 entryPosition(int entry);

// For a written table (see tableWritten).
TableWarp tableWarp(const TableParameters& table);

}  // namespace ce::cesim
