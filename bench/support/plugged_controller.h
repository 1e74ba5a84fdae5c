// A virtual controller plugged into the USB stack, with TAVRIN1 from a fresh image taking
// it as on a device with the driver installed; unplugged again at the end of the scope.
#pragma once
#include <benchmark/benchmark.h>
#include <device/touch_controller.h>

#include <memory>

#include "driver_image.h"

namespace bench {

class PluggedController {
 public:
  explicit PluggedController(const ce::device::ControllerConfig& config = {});
  ~PluggedController();
  PluggedController(const PluggedController&) = delete;
  PluggedController& operator=(const PluggedController&) = delete;

  // Whether the driver took the controller; if not, the benchmark is skipped saying why.
  bool attached(benchmark::State& state) const;
  ce::device::TouchController& controller() { return *controller_; }

 private:
  driver_test::DriverImage image_;
  std::shared_ptr<ce::device::TouchController> controller_;
  int id_ = -1;
  bool accepted_ = false;
};

}  // namespace bench
