// Plays the lines of a cesim scenario that feed the driver: `reg`, `reg-delete`, `panel`,
// `plug`, `unplug`, `touch`, `press`, `move`, `release`, `wait` and `ioctl`, with cesim's
// timing (a line starts once the device is quiet; after a lift the pen gives the driver
// 20 ms). The lines that only look (`expect ...`, `print`) are passed over: the comparison
// with cesim's trace is the check. Any other line is refused, naming its file and line.
#pragma once
#include <string>

namespace pe_host {

// 0 when every line was played; 2 with the reason on standard error otherwise.
int playScenario(const std::string& file);

}  // namespace pe_host
