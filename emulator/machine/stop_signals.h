// SIGINT, SIGTERM and SIGHUP (the terminal closed) end cesim cleanly: the trace and capture
// flushed, a temporary state folder removed, status 128 + the signal's number. So does a
// library that ends the process with exit() (the desktop's, on a lost connection or an
// error of its own).
#pragma once
#include <functional>

namespace ce::cesim {

// "SIGINT", "SIGTERM", "SIGHUP (the terminal closed)", for the message.
const char* stopSignalName(int signal);
// Before any thread starts: every thread of the process leaves these signals to one
// host thread that waits for them.
void holdStopSignals();
// Starts that thread; `stop` runs on it with the signal's number and must not return.
void onStopSignal(std::function<void(int signal)> stop);
// `end` runs, in the thread that called exit(), with the status it gave; it must not return.
void onLibraryExit(std::function<void(int status)> end);

}  // namespace ce::cesim
