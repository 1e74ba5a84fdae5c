// Plugging the fake stream driver in as "UTP1:" and loading the utility's resources,
// for the tests and the benchmark alike.
#pragma once
#include <windows.h>

#include "fake_utp_driver.h"

// Activates the fake driver through the device manager and opens DeviceHandle on UTP1:.
// Null when any step failed.
FakeUtpController* ActivateFakeUtp();
// Closes DeviceHandle and takes UTP1: away again.
void DeactivateFakeUtp();
// Takes UTP1: away and brings it back, as an unplug and a plug would, leaving DeviceHandle
// as it is.
void UnplugFakeUtp();
bool ReplugFakeUtp();
// The Norvik module, whose resources hold the dialog and the accelerators.
HINSTANCE LoadNorvikModule();
