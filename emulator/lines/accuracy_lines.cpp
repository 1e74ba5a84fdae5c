// accuracy and expect accuracy max: how far the pointer lands from the pen, over a grid.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <vector>

#include <ce/scheduler.h>
#include <ce/clock.h>
#include <ce/screen.h>
#include <ce/trace.h>

#include "report/calibration_reference.h"
#include "machine/device_time.h"
#include "lines/failure_hints.h"
#include "lines/line_handlers.h"
#include "lines/touched_windows.h"

namespace ce::cesim {
namespace {

constexpr uint32_t kHoldMs = 100;
constexpr unsigned kButtonDown = 0x0002;  // MOUSEEVENTF_LEFTDOWN
constexpr unsigned kButtonUp = 0x0004;    // MOUSEEVENTF_LEFTUP
constexpr uint32_t kLiftSeenMs = 1000;

// Pointer positions of one touch, from the pointer trace lines
// ("mouse_event 0x8003 4096 8192"), in screen pixels with their fractions. A touch's events
// end with the lift's button-up; waiting for it keeps a late event of one touch from
// counting for the next when the host is busy.
class LandingRecorder {
 public:
  LandingRecorder(int width, int height) : width_(width), height_(height) {
    remove_ = ce::trace::addSink([this](const ce::trace::Line& line) { take(line); });
  }
  ~LandingRecorder() { remove_(); }

  void start() {
    std::lock_guard lock(mutex_);
    sumX_ = sumY_ = 0;
    count_ = 0;
    recording_ = true;
  }
  // After the lift: the mean landing point, nullopt when no event came in contact.
  std::optional<std::pair<double, double>> finish() {
    waitUntil(
        [this] {
          std::lock_guard lock(mutex_);
          return !recording_;
        },
        kLiftSeenMs);
    std::lock_guard lock(mutex_);
    recording_ = false;
    if (count_ == 0) return std::nullopt;
    return std::pair(sumX_ / count_, sumY_ / count_);
  }

 private:
  void take(const ce::trace::Line& line) {
    if (line.kind != "pointer") return;
    unsigned flags = 0;
    long dx = 0, dy = 0;
    if (std::sscanf(line.text.c_str(), "mouse_event %x %ld %ld", &flags, &dx, &dy) != 3) return;
    std::lock_guard lock(mutex_);
    if (!recording_) return;
    if (flags & kButtonUp) {
      // Button-ups before this touch's first contact are the last lift's.
      if (count_ > 0) recording_ = false;
    } else if (flags & kButtonDown) {
      sumX_ += dx * static_cast<double>(width_) / 65536.0;
      sumY_ += dy * static_cast<double>(height_) / 65536.0;
      ++count_;
    }
  }

  // Taken at the start: a sink runs inside the trace and asks nothing of other parts.
  const int width_;
  const int height_;
  std::mutex mutex_;
  bool recording_ = false;
  double sumX_ = 0, sumY_ = 0;
  int count_ = 0;
  std::function<void()> remove_;
};

// The pixel nearest to the fraction f of a side of `size` pixels.
int gridPixel(double f, int size) {
  return std::clamp(static_cast<int>(std::floor(f * size)), 0, size - 1);
}

std::string format(const char* pattern, double a, double b, double c) {
  char text[160];
  std::snprintf(text, sizeof text, pattern, a, b, c);
  return text;
}

// Real clock: a host that falls this far behind device time could let a touch's lift come
// after the line stopped waiting for it (kLiftSeenMs), mixing its events with the next
// touch's, so the figures would be wrong.
constexpr double kLagLimitMs = kLiftSeenMs / 2;

}  // namespace

Outcome perform(Session& s, const sc::Accuracy& line) {
  if (!s.controller.plugged()) return failed("expected a plugged controller for the pen");
  ce::sched::resetLag();
  int w = ce::screen::width();
  int h = ce::screen::height();
  LandingRecorder recorder(w, h);
  TouchedWindows touched;
  AccuracyResult result;
  result.grid = line.n;
  std::vector<double> errors;
  for (int row = 0; row < line.n; ++row) {
    for (int column = 0; column < line.n; ++column) {
      int px = gridPixel(0.05 + 0.9 * column / (line.n - 1), w);
      int py = gridPixel(0.05 + 0.9 * row / (line.n - 1), h);
      recorder.start();
      touched.startTouch();
      s.controller.penDown(px, py);
      ce::sched::sleep(kHoldMs);
      s.controller.penUp();
      auto landed = recorder.finish();
      touched.endTouch();
      std::string where = std::to_string(px) + "," + std::to_string(py);
      if (!landed)
        return failed("expected pointer events while the pen touched " + where + ", found none" +
                      missingDriverHint());
      // The pen touches the pixel's centre.
      double error = std::hypot(landed->first - (px + 0.5), landed->second - (py + 0.5));
      errors.push_back(error);
      result.points.push_back({px, py, {landed->first, landed->second}, error});
      ce::trace::emit("accuracy", "pen " + where +
                                      format(" landed %.2f,%.2f error %.2f px", landed->first,
                                             landed->second, error));
    }
  }
  if (const double lag = ce::sched::worstLagMs(); lag > kLagLimitMs) {
    return failed(format("expected the host to keep up with device time, found it %.0f ms "
                         "behind at --speed %g (at most %.0f ms)",
                         lag, ce::clock::speed(), kLagLimitMs) +
                  ": the landing points would be wrong. Use a lower --speed, or the virtual "
                  "clock");
  }
  result.stats = summarize(errors);
  result.reference = affineReference(s.controller, w, h, result.points);
  std::string grid = std::to_string(line.n) + "x" + std::to_string(line.n);
  // "accuracy 9x9: mean ..." on standard output, "9x9 mean=..." in the trace; the affine
  // reference's lines start with its name.
  auto tell = [&](const std::string& name, const AccuracyStats& a) {
    std::string who = name.empty() ? grid : name + " " + grid;
    ce::trace::emit("accuracy",
                    who + format(" mean=%.2f p95=%.2f max=%.2f px", a.mean, a.p95, a.max));
    std::printf("%s: %s\n", name.empty() ? ("accuracy " + grid).c_str() : who.c_str(),
                format("mean %.2f px, p95 %.2f px, max %.2f px", a.mean, a.p95, a.max).c_str());
  };
  tell("", result.stats);
  if (result.reference) tell("affine reference", result.reference->stats);
  // The figures hold all the same: they are where the pointer landed.
  result.touchedWindows = touched.summary(line.n * line.n);
  for (size_t i = 0; i < result.touchedWindows.size(); ++i) {
    const std::string& said = result.touchedWindows[i];
    ce::trace::emit("accuracy", grid + " " + said);
    std::printf("%s%s\n", i == 0 ? ("accuracy " + grid + ": ").c_str() : "  ", said.c_str());
  }
  std::fflush(stdout);
  s.accuracies.push_back(std::move(result));
  return std::nullopt;
}

Outcome perform(Session& s, const sc::ExpectAccuracyMax& line) {
  if (s.accuracies.empty()) return failed("expected an accuracy line before, found none");
  const AccuracyStats& last = s.accuracies.back().stats;
  if (last.max <= line.px) return std::nullopt;
  return failed(format("expected no error above %.2f px, found %.2f px (mean %.2f px)", line.px,
                       last.max, last.mean));
}

}  // namespace ce::cesim
