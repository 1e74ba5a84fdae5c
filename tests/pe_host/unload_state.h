// What the detach and unload left, as the host's "end:unload" line tells it: the stream
// devices still active and the threads the driver made that still run.
#pragma once
#include <string>

namespace pe_host {

std::string unloadState();

}  // namespace pe_host
