#include "plugged_controller.h"

#include <ce/usb_host.h>

#include <string>

namespace bench {

PluggedController::PluggedController(const ce::device::ControllerConfig& config)
    : image_(driver_test::ArmBuild7643()) {
  std::string error;
  controller_ = ce::device::TouchController::create(config, error);
  if (!controller_) return;
  id_ = ce::usb::plug(controller_);
  ce::usb::waitIdle(20000);
  accepted_ = ce::usb::accepted(id_);
}

PluggedController::~PluggedController() {
  if (id_ >= 0) ce::usb::unplug(id_);
}

bool PluggedController::attached(benchmark::State& state) const {
  if (!controller_)
    state.SkipWithError("the controller could not be made");
  else if (!accepted_)
    state.SkipWithError("the driver did not take the controller");
  return accepted_;
}

}  // namespace bench
