// cesim --window under a virtual X server of its own, driven with xdotool; the test sees
// the screen as the person does, through the server's framebuffer.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "cesim_process.h"

namespace ce::cesim::test {

// Host seconds a test gives what it waits for. A loaded host (many times more busy
// processes than processors, a sanitizer build) may take long; only a fault takes this long.
constexpr double kPatience = 180;

class CesimWindow : public CesimTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // cesim --window on `text` with `more` options; returns once the scenario's `last` line
  // has started (by default a line of its own after the text).
  void startWindow(const std::string& text, std::vector<std::string> more = {},
                   const std::string& last = "wait 1");
  // Runs xdotool with `command` on cesim's window ($0 in the command, then `more`).
  std::string xdotool(const std::string& command, const std::vector<std::string>& more = {});

  // The left button clicked, pressed or released at (x, y) of the device's screen.
  void clickAt(int x, int y);
  void pressAt(int x, int y);
  void releaseAt(int x, int y);
  // Ctrl+Q, cesim's own key: the end of the session; cesim's exit status.
  int quit();

  // What the person sees of the device's screen now.
  class Seen {
   public:
    // The colour (0xRRGGBB) at (x, y) of the device's screen.
    uint32_t at(int x, int y) const;

   private:
    friend class CesimWindow;
    std::string screen_;  // the server's screen file
    int originX_ = 0, originY_ = 0;
  };
  Seen see();
  // Looks until `shown` holds (host time, bounded).
  bool waitToSee(const std::function<bool(const Seen&)>& shown, double seconds);

  // Where cesim keeps a fresh state folder while it runs.
  std::filesystem::path temp();

  int cesim_ = 0;

 private:
  void findWindowOrigin();

  int xvfb_ = 0;
  std::string display_;
  int originX_ = -1, originY_ = -1;
};

// The screen pixels of the mouse presses in a trace: the mouse_event with the move bit and
// the left button going down, in order.
std::vector<std::pair<int, int>> pressesIn(const std::string& trace);

}  // namespace ce::cesim::test
