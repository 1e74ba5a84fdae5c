// The colour of an error in the accuracy pictures: from deep blue for none through purple
// and red to orange at the scale's top and above, lighter as the error grows (it reads in
// grey too, and to most colour-blind eyes).
#pragma once
#include <vector>

namespace ce::cesim {

struct Rgb {
  double r = 0, g = 0, b = 0;  // 0..1
};

class ErrorColours {
 public:
  // From 0 to `largest` (at least kSmallestTop) rounded up to a whole step of the scale.
  explicit ErrorColours(double largest);
  static constexpr double kSmallestTop = 1.0;  // px: below a pixel every error is good
  static constexpr int kMostSteps = 6;

  double top() const { return top_; }
  Rgb operator()(double error) const;
  // Where the scale is labelled: 0 to the top, a step apart.
  std::vector<double> ticks() const;

 private:
  double step_;
  double top_;
};

}  // namespace ce::cesim
