// What the desktop does where the host gives the driver CE's behaviour (ce_behaviour.h): one
// line per difference, "<name>: desktop <what it did>; host <what CE does>", so that a test
// holds each listed difference to be one.
#pragma once

namespace pe_host {

// On standard output; 0 when every difference showed, 1 when one did not.
int showDesktopDifferences();

}  // namespace pe_host
