// The 5 x 5 linearization table interpolated from the nine averaged targets, and its
// write into controller parameters 0x00..0x31 (entry e: x to 2e, y to 2e + 1), with the
// table held before put back when the write fails.
#pragma once
#include <windows.h>

#include "calibration_state.h"

// Reads the averages of targets 0..8 from entries 0..8, then overwrites all 25 entries.
void BuildLinearizationTable(LinearizationTable& points);
// 1 when all 50 parameters were acknowledged; stops at the first that is not. `sent` counts
// the parameters sent, the one not acknowledged included.
BOOL WriteLinearizationTable(const LinearizationTable& points, int& sent);

enum TableWriteResult {
  TABLE_WRITTEN,      // the controller holds the new table
  TABLE_NOT_WRITTEN,  // it holds the table it held before
  TABLE_DAMAGED,      // neither: a parameter could not be put back
};

// Reads the table the controller holds, writes the new one and, when a parameter is not
// acknowledged, writes the old values back over every parameter sent.
TableWriteResult ReplaceLinearizationTable(const LinearizationTable& points);
