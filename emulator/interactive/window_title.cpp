#include "interactive/window_title.h"

#include <cstdio>

namespace ce::cesim {

std::string windowTitle(const Controller& controller, uint32_t deviceMs) {
  std::string title = "cesim - ";
  if (std::optional<PlugRequest> plugged = controller.pluggedWith()) {
    title += std::to_string(plugged->vendor) + "/" + std::to_string(plugged->product) + " " +
             plugged->panel.profile;
  } else {
    title += "no controller";
  }
  const uint32_t seconds = deviceMs / 1000;
  char time[24];
  std::snprintf(time, sizeof time, " - %u:%02u", seconds / 60, seconds % 60);
  return title + time;
}

}  // namespace ce::cesim
