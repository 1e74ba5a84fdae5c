#include "lines/script_check.h"

#include <variant>

#include <device/faults.h>

#include "lines/failure_hints.h"
#include "machine/controller.h"

namespace ce::cesim {
namespace {

namespace sc = ce::scenario;

// What the device model finds wrong with a plug line's faults (empty when nothing).
std::string faultProblem(const std::vector<std::string>& faults) {
  ce::device::Faults parsed;
  std::string error;
  for (const std::string& fault : faults) {
    if (!ce::device::parseFault(fault, parsed, error)) return error + unknownFaultHint(fault);
  }
  return {};
}

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
// clang 14 does not deduce aggregate template arguments by itself.
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

class Checker {
 public:
  Checker(int width, int height) : width_(width), height_(height) {}

  // The problem with one command, or empty.
  std::string operator()(const sc::Command& command) const {
    return std::visit(
        Overloaded{
            [&](const sc::Touch& c) {
              return pixels("touch", {c.x, c.y});
            },
            [&](const sc::Press& c) {
              return pixels("press", {c.x, c.y});
            },
            [&](const sc::Move& c) {
              return pixels("move", {c.x, c.y});
            },
            [&](const sc::Drag& c) {
              return pixels("drag", {c.x1, c.y1, c.x2, c.y2});
            },
            [&](const sc::ExpectPixel& c) {
              return pixels("expect", {c.x, c.y});
            },
            [&](const sc::WindowInput& c) {
              const bool point =
                  c.kind == sc::WindowInput::Kind::press || c.kind == sc::WindowInput::Kind::move;
              return point ? pixels("window", {c.x, c.y}) : std::string();
            },
            [&](const sc::Plug& c) { return named("plug", faultProblem(c.faults)); },
            [&](const sc::Panel& c) { return named("panel", panelProblem(c.profile)); },
            [](const auto&) { return std::string(); },
        },
        command);
  }

 private:
  std::string pixels(const char* command, std::initializer_list<int> xy) const {
    for (auto p = xy.begin(); p != xy.end(); p += 2) {
      if (p[0] >= width_ || p[1] >= height_) {
        return std::string(command) + ": expected a pixel inside the " + std::to_string(width_) +
               "x" + std::to_string(height_) + " screen, found " + std::to_string(p[0]) + "," +
               std::to_string(p[1]);
      }
    }
    return {};
  }
  static std::string named(const char* command, const std::string& problem) {
    return problem.empty() ? problem : std::string(command) + ": " + problem;
  }

  int width_;
  int height_;
};

}  // namespace

std::string checkScript(const sc::Script& script, int width, int height) {
  Checker checker(width, height);
  bool windowOpen = false;
  for (const sc::Line& line : script.lines) {
    std::string problem = checker(line.command);
    // A window's input without the window would come in while a line waits on the device
    // taken for idle, in the middle of that line.
    if (const auto* input = std::get_if<sc::WindowInput>(&line.command)) {
      if (input->kind == sc::WindowInput::Kind::open) {
        windowOpen = true;
      } else if (!windowOpen && problem.empty()) {
        problem =
            "expected window: open before the window's inputs, as a recording of a "
            "session with the window has it, found window: " +
            line.text;
      }
    }
    if (!problem.empty()) {
      return script.fileName + ":" + std::to_string(line.number) + ": " + problem;
    }
  }
  return {};
}

}  // namespace ce::cesim
