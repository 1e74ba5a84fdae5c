// Plays the lines of a cesim scenario that feed the driver: `reg`, `reg-delete`, `panel`,
// `plug`, `unplug`, `touch`, `drag`, `press`, `move`, `release`, `wait` and `ioctl`, with cesim's
// timing (a line starts once the device is quiet; after a lift the pen gives the driver
// 20 ms). The lines that only look (`expect ...`, `print`) are passed over: the comparison
// with cesim's trace is the check. Beside a running program (followsHostTime) device time
// follows the host's, and the lines of the person at its windows play too (window_lines.h).
// Any other line is refused, naming its file and line.
#pragma once
#include <device/panel_model.h>

#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace ce::device {
class TouchController;
}

namespace pe_host {

struct BadLine : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::vector<std::string> words(const std::string& line);
long number(const std::string& text, int base = 10);

class Player {
 public:
  explicit Player(bool followsHostTime);
  ~Player();
  bool open(const std::string& file);
  // Plays up to a line whose first word is `stop` ("" for none), or to the end, where the
  // host unplugs what is still plugged. 0, or 2 with the reason on standard error.
  int playUntil(const std::string& stop);

  // For the window lines.
  void pass(int64_t us);
  void penDown(int x, int y);
  void liftPen();
  int screenWidth() const { return screenWidth_; }
  int screenHeight() const { return screenHeight_; }

 private:
  void play(const std::vector<std::string>& w);
  void end();
  void settle();
  void advanceBy(int64_t us);
  void reg(const std::vector<std::string>& w);
  void regDelete(const std::vector<std::string>& w);
  void plug(const std::vector<std::string>& w);
  void ioctl(const std::vector<std::string>& w);
  void pen(const std::string& verb, const std::vector<std::string>& w);

  const bool followsHostTime_;
  int screenWidth_ = 640;
  int screenHeight_ = 480;
  std::shared_ptr<ce::device::TouchController> controller_;
  ce::device::PanelProfile panel_;
  bool penHeld_ = false;
  std::string file_;
  std::ifstream in_;
  int lineNumber_ = 0;
};

// A scenario on its own: 0 when every line was played; 2 with the reason on standard error.
int playScenario(const std::string& file);

}  // namespace pe_host
