// The output folder, the report line and the affine reference's expectation, as a user
// meets them.
#include <gtest/gtest.h>

#include "cesim_process.h"

namespace ce::cesim::test {
namespace {

using CesimReport = CesimTest;

TEST_F(CesimReport, TheOutputFolderIsCreatedAndTakesShotsAndReports) {
  write("s.cesim", kDriverKeys + "panel ideal\nplug 7643 1\nshot screen.png\nreport r.md\n");
  Result run = cesim({"--out", path("out/run").string(), "s.cesim"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(readFile(path("out/run/screen.png")).substr(1, 3), "PNG");
  EXPECT_TRUE(std::filesystem::exists(path("out/run/r.md")));
  EXPECT_FALSE(std::filesystem::exists(path("screen.png")));
}

TEST_F(CesimReport, BeforeAnyCalibrationTheReportSaysSo) {
  Result run = scenario(kDriverKeys + "panel ideal\nplug 7643 1\naccuracy 3\nreport r.md\n");
  ASSERT_EQ(run.status, 0) << run.err;
  std::string report = readFile(path("r.md"));
  EXPECT_EQ(report.rfind("# Calibration report\n\naccuracy before calibration: mean ", 0), 0u)
      << report;
  EXPECT_NE(report.find("| 1: before calibration (no table) | 3 x 3 | "), std::string::npos)
      << report;
  EXPECT_NE(report.find("panel `ideal` (warp k = 0.00, noise σ = 0.0 raw units)"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("Not written: parameters 00..31 all hold 0."), std::string::npos) << report;
  EXPECT_NE(run.out.find("\naccuracy before calibration: mean "), std::string::npos) << run.out;
}

struct Refused {
  const char* scenario;
  const char* message;
};

class CesimReportRefuses : public CesimTest, public testing::WithParamInterface<Refused> {};

TEST_P(CesimReportRefuses, WithStatus1AndWhatWasMissing) {
  Result run = scenario(kDriverKeys + GetParam().scenario);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Table, CesimReportRefuses,
    testing::Values(
        Refused{"expect accuracy max-ratio 0.5\n", ":8: expected an accuracy line before"},
        Refused{"panel ideal\nplug 7643 1\naccuracy 2\nexpect accuracy max-ratio 0.5\n",
                ":11: expected an accuracy measured with a calibration table written, found one "
                "without"},
        Refused{"report r.md\n", ":8: expected a plugged controller to read the table from"},
        Refused{"plug 7643 1\nreport missing/r.md\n", ":9: cannot write missing/r.md"}));

}  // namespace
}  // namespace ce::cesim::test
