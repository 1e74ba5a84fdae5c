// The 5 x 5 linearization table interpolated from the nine averaged targets, and its
// write into controller parameters 0x00..0x31 (entry e: x to 2e, y to 2e + 1).
#pragma once
#include <windows.h>

#include "calibration_state.h"

// Reads the averages of targets 0..8 from entries 0..8, then overwrites all 25 entries.
void BuildLinearizationTable(LinearizationTable& points);
// 1 when all 50 parameters were acknowledged; stops at the first that is not, so the
// controller then holds the new table up to there and its old one after.
BOOL WriteLinearizationTable(const LinearizationTable& points);
