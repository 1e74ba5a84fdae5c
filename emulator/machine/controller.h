// The one virtual controller cesim may have plugged in, and its pen. The scenario thread
// and the desktop window both use it, so every call takes its lock.
#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "script/outcome.h"

namespace ce::device {
class TouchController;
}

namespace ce::cesim {

// The panel model for the next plug.
struct PanelChoice {
  std::string profile = "typical";
  std::optional<double> noise;
};

// Parameters 0x00..0x31: the linearization table a calibration writes.
using TableParameters = std::array<uint16_t, 50>;

// What the device model finds wrong with a panel line's profile (empty when nothing), so a
// bad line stops the scenario before it runs.
std::string panelProblem(const std::string& profile);

struct PlugRequest {
  uint16_t vendor = 0;
  uint16_t product = 0;
  std::vector<std::string> faults;
  PanelChoice panel;
  std::filesystem::path flashDir;
};

class Controller {
 public:
  Controller();
  ~Controller();

  // Plug it in and wait (bounded) for enumeration and the client's attach to finish.
  Outcome plug(const PlugRequest& request);
  void unplug();
  bool plugged() const;

  // The pen on the panel at screen pixels; false when nothing is plugged.
  bool penDown(int x, int y);
  bool penMove(int x, int y);
  bool penUp();

  std::optional<uint16_t> parameter(uint8_t index) const;
  std::optional<TableParameters> table() const;
  // The panel it was plugged with; nullopt when nothing is plugged.
  std::optional<PanelChoice> panel() const;
  // The plug line it came with; nullopt when nothing is plugged.
  std::optional<PlugRequest> pluggedWith() const;

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<ce::device::TouchController> device_;
  PlugRequest request_;
  int port_ = -1;
};

}  // namespace ce::cesim
