// SIGINT, SIGTERM and SIGHUP (the terminal closed) end cesim cleanly: the trace and capture
// flushed, a temporary state folder removed, status 128 + the signal's number. So does a
// library that ends the process with exit() (the desktop's, on a lost connection or an
// error of its own).
#pragma once
#include <functional>

namespace ce::cesim {

// "SIGINT", "SIGTERM", "SIGHUP (the terminal closed)", for the message.
const char* stopSignalName(int signal);
// First thing in main, before any thread starts and any file is made: every thread of the
// process leaves these signals to one host thread that waits for them. Whenever one comes,
// that thread first removes the process's temporary files and folders; then, until
// onStopSignal says more, the process leaves at once with 128 + the signal's number.
void holdStopSignals();
// From now on `stop` runs on that thread, with the signal's number, and must not return.
void onStopSignal(std::function<void(int signal)> stop);
// `end` runs, in the thread that called exit(), with the status it gave; it must not return.
void onLibraryExit(std::function<void(int status)> end);
// Ends the process with `status`, standard output and error flushed, without running static
// destructors: programs and driver threads of the device may still run, and the device
// simply loses power. While a stop signal is being handled its end comes instead: a run
// that finds its temporaries refused by the stop does not leave with an error of its own.
[[noreturn]] void leaveProcess(int status);

}  // namespace ce::cesim
