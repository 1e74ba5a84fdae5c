#include "unload_state.h"

#include "device_manager.h"
#include "driver_threads.h"

namespace pe_host {

std::string unloadState() {
  return "stream devices active " + std::to_string(activeStreamDevices()) +
         ", driver threads running " + std::to_string(driverThreadsRunning());
}

}  // namespace pe_host
