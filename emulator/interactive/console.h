// --console: scenario lines typed on standard input, each run on the running device as it
// comes in (console_input.h reads them).
#pragma once
#include <cstdio>

#include "lines/session.h"

namespace ce::cesim {

// Reads lines until `quit` or the end of the input and returns 0. A bad line or a failed
// one gets its message (on standard error) and the console goes on; an `expect` that holds
// says so, and a line whose effect is off the screen says what it did (console_notes.h);
// `help` lists the lines. The lines are named "console:N" in the trace and in the messages;
// a recording writes each with the device time it came in at. A prompt is shown when the
// input is a terminal.
int runConsole(Session& session, int width, int height, std::FILE* input);

}  // namespace ce::cesim
