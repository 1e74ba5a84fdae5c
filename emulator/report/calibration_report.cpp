/*
 * Assembles the calibration report as one Markdown string. calibrationReport sets the order, and
 * each section function appends its own heading, text and tables to the same string. Measurements
 * are numbered from 1 by their place in the input, and every section uses that numbering, so
 * tables, notes and pictures refer to each other. The sections on targets and table appear only
 * when the controller's table has been written.
 */
#include "report/calibration_report.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include <device/panel_model.h>

#include "report/calibration_targets.h"

namespace ce::cesim {
namespace {

std::string fixed(double value, int digits = 2) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", digits, value);
  return text;
}

// " + 1.5" or " - 1.5": a term after the first carries its sign as the operator.
std::string signedTerm(double value, int digits) {
  std::string text = fixed(value, digits);
  // The sign is read from the rounded text, not the value, so the operator agrees with the digits:
  // -1.5 with three digits gives " - 1.500".
  if (text.starts_with('-')) return " - " + text.substr(1);
  return " + " + text;
}

std::string px(double value) {
  return fixed(value) + " px";
}

std::string statsLine(const AccuracyStats& a) {
  return "mean " + px(a.mean) + ", p95 " + px(a.p95) + ", max " + px(a.max);
}

// The cells close the table row but do not open it; the caller writes the leading bar and the
// cells before them.
std::string statsCells(const AccuracyStats& a) {
  return px(a.mean) + " | " + px(a.p95) + " | " + px(a.max) + " |";
}

std::string panelText(const PanelChoice& panel) {
  std::optional<ce::device::PanelProfile> profile = ce::device::panelProfile(panel.profile);
  // A profile the device does not know has no warp or noise to show, so its bare name is printed.
  if (!profile) return panel.profile;
  // A noise level chosen for this panel takes precedence over the profile's own.
  double noise = panel.noise.value_or(profile->noise);
  return "`" + panel.profile + "` (warp k = " + fixed(profile->warp) +
         ", noise σ = " + fixed(noise, 1) + " raw units)";
}

void accuracySection(std::string& out, std::span<const AccuracyResult> accuracies) {
  out += "## Pointer accuracy\n\n";
  if (accuracies.empty()) {
    out += "No `accuracy` line was run.\n\n";
    return;
  }
  out +=
      "Each `accuracy N` line touched the pixels nearest to an N x N grid from 5 % to 95 % of "
      "the screen, 100 ms each, and took the mean pointer position while the pen was down; "
      "the error is its distance from the centre of the pen's pixel.\n\n"
      "| measurement | grid | mean | p95 | max |\n|---|---|---|---|---|\n";
  int number = 0;
  for (const AccuracyResult& a : accuracies) {
    std::string name = std::to_string(++number) + ": " + measurementName(a);
    std::string grid = std::to_string(a.grid) + " x " + std::to_string(a.grid);
    out += "| " + name + " | " + grid + " | " + statsCells(a.stats) + "\n";
    // The reference gets a row of its own under the same number, so the two can be compared line
    // by line.
    if (a.reference) {
      out += "| " + std::to_string(number) + ": affine reference | " + grid + " | " +
             statsCells(a.reference->stats) + "\n";
    }
  }
  out += "\n";
  number = 0;
  for (const AccuracyResult& a : accuracies) {
    // Counted before the skip, so that the number still matches the table when earlier
    // measurements have nothing to tell.
    ++number;
    if (a.touchedWindows.empty()) continue;
    // The first string completes this sentence and the remaining ones become its list.
    out += "In measurement " + std::to_string(number) + ", " + a.touchedWindows.front() + "\n\n";
    for (size_t i = 1; i < a.touchedWindows.size(); ++i) out += "- " + a.touchedWindows[i] + "\n";
    out += "\n";
  }
}

// A file name as a Markdown link target: what is not safe in a URL percent-encoded.
std::string linkTarget(const std::string& name) {
  std::string out;
  // The unsigned type keeps bytes above 127 within what isalnum accepts and makes %02X print
  // exactly two digits, which code has room for. A space becomes %20, and a UTF-8 letter becomes
  // one code for each of its bytes. A slash is encoded as well, so this suits a bare file name and
  // not a path.
  for (unsigned char c : name) {
    if (std::isalnum(c) || std::strchr("-._~", c)) {
      out += char(c);
    } else {
      char code[4];
      std::snprintf(code, sizeof code, "%%%02X", c);
      out += code;
    }
  }
  return out;
}

std::string image(const std::string& text, const std::string& file) {
  return "![" + text + "](" + linkTarget(file) + ")";
}

// Two pictures a row: before and after calibration side by side.
constexpr size_t kPicturesPerRow = 2;

void picturesSection(std::string& out, const ReportInput& in) {
  // Pictures are matched to measurements by index alone, so with differing counts the section is
  // left out rather than showing a picture under the wrong name.
  if (in.pictures.accuracies.size() != in.accuracies.size() || in.accuracies.empty()) return;
  out += "## Where the touches land\n\n";
  out +=
      "One picture per `accuracy` line, PNG here and SVG of the same name beside it. The grey "
      "outline is the screen; each dark dot is a pen pixel of the grid, and the line from it "
      "ends where the pointer landed: its length is the error magnified by the factor in the "
      "picture's title, its colour the error's size on the scale beneath. The grey crosses are "
      "the nine calibration targets. After a calibration a second panel shows the affine "
      "reference's landings from the same pens, with the same magnification and colours.\n\n";
  // Each row is a Markdown table of its own, because the names form its header: three measurements
  // give a table of two columns and then one of a single column.
  for (size_t first = 0; first < in.accuracies.size(); first += kPicturesPerRow) {
    const size_t end = std::min(first + kPicturesPerRow, in.accuracies.size());
    std::string names = "|", rule = "|", images = "|";
    for (size_t k = first; k < end; ++k) {
      std::string name = std::to_string(k + 1) + ": " + measurementName(in.accuracies[k]);
      if (in.accuracies[k].reference) name += ", beside the affine reference";
      names += " " + name + " |";
      rule += "---|";
      images += " " + image(name, in.pictures.accuracies[k]) + " |";
    }
    out += names + "\n" + rule + "\n" + images + "\n\n";
  }
}

void referenceSection(std::string& out, std::span<const AccuracyResult> accuracies) {
  const AffineReference* reference = nullptr;
  for (const AccuracyResult& a : accuracies) {
    // The last measurement with a reference wins, so after several calibrations the equations are
    // those of the newest one measured. The pointer refers into the caller's data and is used only
    // within this call.
    if (a.reference) reference = &*a.reference;
  }
  out += "## The affine reference\n\n";
  out +=
      "What the nine calibration readings below would give with the affine calibration that "
      "desktop tools use: screen = A · raw + b, fitted by least squares on all nine (each "
      "reading against its target's pixel), then applied at every pen position "
      "of the same grid to the panel model's noise-free reading of that pixel. The nine-point "
      "table follows the panel's warp between the targets; the affine fit cannot.\n\n";
  if (!reference) {
    out += "No accuracy was measured with a table written.\n\n";
    return;
  }
  const AffineMap& m = reference->map;
  auto equation = [&](const char* axis, int row) {
    // Row 0 of the map gives screen x and row 1 screen y. The first coefficient keeps its own
    // minus sign, while the later terms turn theirs into the operator.
    return std::string("screen ") + axis + " = " + fixed(m.a[row][0], 6) + " · raw x" +
           signedTerm(m.a[row][1], 6) + " · raw y" + signedTerm(m.b[row], 3) + "\n";
  };
  out += "```\n" + equation("x", 0) + equation("y", 1) + "```\n\n";
}

void targetsSection(std::string& out, const ReportInput& in) {
  out += "## The nine calibration targets\n\n";
  out +=
      "The averaged raw readings of the nine targets, in the order measured, read back from "
      "the controller's table entries.\n\n"
      "| target | place | pixel | table entry | parameters | raw x | raw y |\n"
      "|---|---|---|---|---|---|---|\n";
  for (int k = 0; k < int(kCalibrationTargets.size()); ++k) {
    const CalibrationTarget& t = kCalibrationTargets[k];
    char params[16];
    // Parameter numbers are hexadecimal, as in the table's heading: entry 24 holds parameters 48
    // and 49, shown as 30, 31.
    std::snprintf(params, sizeof params, "%02X, %02X", 2 * t.entry, 2 * t.entry + 1);
    Point2 raw = targetReading(in.table, k);
    out += "| " + std::to_string(k) + " | " + t.place + " | " +
           std::to_string(targetPixel(in.width, t.x)) + "," +
           std::to_string(targetPixel(in.height, t.y)) + " | " + std::to_string(t.entry) + " | " +
           params + " | " + fixed(raw.x, 0) + " | " + fixed(raw.y, 0) + " |\n";
  }
  out += "\n";
}

void tableSection(std::string& out, const TableParameters& table) {
  out += "## The linearization table (parameters 00..31)\n\n";
  out +=
      "Entry e sits at row e / 5 counted from the bottom and column e mod 5 from the left; its "
      "raw x is parameter 2e and its raw y 2e + 1. Even rows and columns are the targets' "
      "lines, odd ones lie midway. Shown as on the screen, top row first, as `x, y`.\n\n"
      "| row | column 0 | column 1 | column 2 | column 3 | column 4 |\n"
      "|---|---|---|---|---|---|\n";
  // Entries count from the bottom row, so the loop runs downward to put the top of the screen
  // first. Row 4, column 0 is entry 20, held in parameters 40 and 41.
  for (int row = 4; row >= 0; --row) {
    out += "| " + std::to_string(row);
    for (int column = 0; column < 5; ++column) {
      int e = 5 * row + column;
      out += " | " + std::to_string(table[2 * e]) + ", " + std::to_string(table[2 * e + 1]);
    }
    out += " |\n";
  }
  out += "\n";
}

void tablePictureSection(std::string& out, const std::string& picture) {
  // An empty name means that there is no picture, and the explanation goes with it.
  if (picture.empty()) return;
  out += image("The linearization table in raw readings", picture) + "\n\n";
  out +=
      "The same table in the panel's raw readings, raw y growing downward as on the screen. "
      "The grey straight grid is what an affine panel would read: the affine fit of the nine "
      "targets' readings to their grid positions. The orange grid is the table, its departure "
      "from the straight grid magnified by the factor in the picture's title: the panel's warp, "
      "which the affine reference cannot follow. The black dots are the entries' readings as "
      "they are, the rings the nine targets numbered as above.\n";
}

}  // namespace

std::string accuracySummary(std::span<const AccuracyResult> accuracies) {
  if (accuracies.empty()) return "accuracy: not measured";
  const AccuracyResult* chosen = &accuracies.back();
  for (const AccuracyResult& a : accuracies) {
    // A measurement with a reference is preferred even when a later one lacks it; among several
    // the last is taken. Without any, the last measurement stands and is reported as taken before
    // calibration.
    if (a.reference) chosen = &a;
  }
  if (!chosen->reference) return "accuracy before calibration: " + statsLine(chosen->stats);
  return "accuracy after calibration: " + statsLine(chosen->stats) + " (affine reference max " +
         px(chosen->reference->stats.max) + ")";
}

std::string calibrationReport(const ReportInput& in) {
  std::string out = "# Calibration report\n\n" + accuracySummary(in.accuracies) + "\n\n";
  out += "Screen " + std::to_string(in.width) + " x " + std::to_string(in.height) + ", panel " +
         panelText(in.panel) + ".\n\n";
  accuracySection(out, in.accuracies);
  picturesSection(out, in);
  referenceSection(out, in.accuracies);
  // With nothing written, the target and table sections would only list zeros, so one sentence
  // replaces them and the table's picture is left out as well.
  if (!tableWritten(in.table)) {
    out += "## The linearization table\n\nNot written: parameters 00..31 all hold 0.\n";
    return out;
  }
  targetsSection(out, in);
  tableSection(out, in.table);
  tablePictureSection(out, in.pictures.table);
  return out;
}

}  // namespace ce::cesim
