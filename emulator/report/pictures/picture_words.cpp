/*
 * Formats the pictures' numbers and phrases through one snprintf helper.
 */
#include "report/pictures/picture_words.h"

#include <cstdio>

namespace ce::cesim {
namespace {

// The pattern must hold exactly one conversion for a double; longer output is cut at 63
// characters.
std::string printed(const char* pattern, double value) {
  char text[64];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}

}  // namespace

std::string panelWords(const PanelChoice& panel) {
  if (!panel.noise) return panel.profile;
  return panel.profile + ", noise " + scaleNumber(*panel.noise);
}

std::string statsWords(const AccuracyStats& a) {
  return printed("mean %.2f px", a.mean) + printed(", p95 %.2f px", a.p95) +
         printed(", max %.2f px", a.max);
}

// Four significant digits hide binary remainders: 3 * 0.2 prints as 0.6.
std::string scaleNumber(double value) {
  return printed("%.4g", value);
}

}  // namespace ce::cesim
