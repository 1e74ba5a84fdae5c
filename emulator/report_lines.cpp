// expect accuracy max-ratio and report.
#include <cstdio>
#include <fstream>

#include <ce/screen.h>

#include "calibration_report.h"
#include "line_handlers.h"

namespace ce::cesim {

// Looks at the latest accuracy line only. With a ratio of 0.5 and a reference maximum of 4 px the
// limit is 2 px, and exactly 2 px still passes.
Outcome perform(Session& s, const sc::ExpectAccuracyRatio& line) {
  if (s.accuracies.empty()) return failed("expected an accuracy line before, found none");
  const AccuracyResult& last = s.accuracies.back();
  // Without a reference there is nothing to multiply the ratio by, so the line fails rather than
  // passes.
  if (!last.reference) {
    return failed(
        "expected an accuracy measured with a calibration table written, found one without");
  }
  const double limit = line.ratio * last.reference->stats.max;
  if (last.stats.max <= limit) return std::nullopt;
  char text[200];
  std::snprintf(text, sizeof text,
                "expected a maximum error of at most %.2f x the affine reference's %.2f px = "
                "%.2f px, found %.2f px",
                line.ratio, last.reference->stats.max, limit, last.stats.max);
  return failed(text);
}

Outcome perform(Session& s, const sc::Report& line) {
  std::optional<TableParameters> table = s.controller.table();
  std::optional<PanelChoice> panel = s.controller.panel();
  if (!table || !panel) return failed("expected a plugged controller to read the table from");
  std::string file = outputFile(s, line.file).string();
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << calibrationReport(
      ReportInput{ce::screen::width(), ce::screen::height(), *panel, *table, s.accuracies});
  // Closing flushes the buffer, so the check below also catches a write that fails only then, as
  // on a full disk. A file that never opened is caught there too.
  out.close();
  if (!out) return failed("cannot write " + file);
  // The summary appears only once the report is written, and is flushed so that a reader on a pipe
  // sees it at once.
  std::printf("%s\n", accuracySummary(s.accuracies).c_str());
  std::fflush(stdout);
  return std::nullopt;
}

}  // namespace ce::cesim
