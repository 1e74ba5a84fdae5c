// expect accuracy max-ratio and report.
#include <cstdio>

#include <ce/screen.h>
#include <ce/state_files.h>

#include "report/calibration_report.h"
#include "lines/line_handlers.h"
#include "report/pictures/accuracy_picture.h"
#include "report/pictures/picture_files.h"
#include "report/pictures/table_picture.h"

namespace ce::cesim {

Outcome perform(Session& s, const sc::ExpectAccuracyRatio& line) {
  if (s.accuracies.empty()) return failed("expected an accuracy line before, found none");
  const AccuracyResult& last = s.accuracies.back();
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

namespace {

// Beside the report: a picture of each accuracy result and, once written, of the table.
// The report embeds their PNGs; the SVGs lie beside them.
Outcome writePictures(const std::filesystem::path& report, ReportInput& in) {
  auto beside = [&](const std::string& what) {
    return report.parent_path() / pictureName(report, what);
  };
  for (size_t k = 0; k < in.accuracies.size(); ++k) {
    // Pictures count from 1, so the result at index 0 is named "accuracy-1".
    const int number = static_cast<int>(k + 1);
    const std::filesystem::path base = beside("accuracy-" + std::to_string(number));
    if (auto error =
            writeAccuracyPicture(base, {in.width, in.height, in.panel, number, in.accuracies[k]})) {
      return failed(*error);
    }
    // Only the file name is stored, since the picture lies in the report's own folder. The
    // extension is appended because replace_extension would cut a name that holds a dot.
    in.pictures.accuracies.push_back(base.filename().string() + ".png");
  }
  if (tableWritten(in.table)) {
    const std::filesystem::path base = beside("table");
    if (auto error = writeTablePicture(base, in.table, in.panel)) return failed(*error);
    in.pictures.table = base.filename().string() + ".png";
  }
  return std::nullopt;
}

}  // namespace

Outcome perform(Session& s, const sc::Report& line) {
  std::optional<TableParameters> table = s.controller.table();
  std::optional<PanelChoice> panel = s.controller.panel();
  if (!table || !panel) return failed("expected a plugged controller to read the table from");
  const std::filesystem::path path = outputFile(s, line.file);
  if (std::string refused = overwritesRunFile(s, "report", path); !refused.empty())
    return failed(refused);
  ReportInput input{ce::screen::width(), ce::screen::height(), *panel, *table, s.accuracies, {}};
  // The pictures first: the report links none that is missing.
  if (Outcome failure = writePictures(path, input)) return failure;
  // Whole or not at all: a report that cannot be written leaves the one that was there.
  std::string error;
  if (!ce::files::writeOutputFile(path, calibrationReport(input), error))
    return failed("cannot write " + path.string() + ": " + error);
  std::printf("%s\n", accuracySummary(s.accuracies).c_str());
  std::fflush(stdout);
  return std::nullopt;
}

}  // namespace ce::cesim
