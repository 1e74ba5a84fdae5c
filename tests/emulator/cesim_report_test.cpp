// The output folder, the report line and its pictures, and the affine reference's
// expectation, as a user meets them.
#include <gtest/gtest.h>

#include <png.h>

#include <cstdio>
#include <fstream>

#include "cesim_process.h"
#include "panel_table.h"
#include "report/pictures/picture_layout.h"

namespace ce::cesim::test {
namespace {

using CesimReport = CesimTest;

TEST_F(CesimReport, TheOutputFolderIsCreatedAndTakesShotsAndReports) {
  write("s.cesim", kDriverKeys + "panel ideal\nplug 7643 1\nshot screen.png\nreport r.md\n");
  // Nothing here makes out or out/run beforehand, so the run has to create both levels itself.
  Result run = cesim({"--out", path("out/run").string(), "s.cesim"});
  ASSERT_EQ(run.status, 0) << run.err;
  // A PNG starts with byte 0x89 and then the letters PNG, so the three characters from index 1
  // tell a real header from a file that merely exists.
  EXPECT_EQ(readFile(path("out/run/screen.png")).substr(1, 3), "PNG");
  EXPECT_TRUE(std::filesystem::exists(path("out/run/r.md")));
  // The relative name must land under --out alone, not in the current folder as well.
  EXPECT_FALSE(std::filesystem::exists(path("screen.png")));
}

TEST_F(CesimReport, BeforeAnyCalibrationTheReportSaysSo) {
  Result run = scenario(kDriverKeys + "panel ideal\nplug 7643 1\naccuracy 3\nreport r.md\n");
  ASSERT_EQ(run.status, 0) << run.err;
  std::string report = readFile(path("r.md"));
  // rfind with position 0 can match at the very start only, so the report has to begin with these
  // lines.
  EXPECT_EQ(report.rfind("# Calibration report\n\naccuracy before calibration: mean ", 0), 0u)
      << report;
  EXPECT_NE(report.find("| 1: before calibration (no table) | 3 x 3 | "), std::string::npos)
      << report;
  EXPECT_NE(report.find("panel `ideal` (warp k = 0.00, noise σ = 0.0 raw units)"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("Not written: parameters 00..31 all hold 0."), std::string::npos) << report;
  // The leading newline makes the sentence start a line of its own, below earlier output.
  EXPECT_NE(run.out.find("\naccuracy before calibration: mean "), std::string::npos) << run.out;
}

// A scenario tail that must fail and a part of the error it must give. The driver keys go in front
// and take seven lines, so the tail's first line is number 8 and the last of a four-line tail is
// number 11.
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
        Refused{"plug 7643 1\nreport missing/r.md\n",
                ":9: cannot write missing/r.md: No such file or directory\n"}));

struct Png {
  int width = 0, height = 0;
  int drawn = 0;  // pixels not white
};

// A PNG's size from its header, and how much of it is drawn; nullopt when it does not decode.
std::optional<Png> readPng(const std::filesystem::path& file) {
  // libpng's simplified API needs the structure zeroed and the version set before the first call.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, file.c_str())) return std::nullopt;
  Png png{int(image.width), int(image.height), 0};
  // The format must be set before PNG_IMAGE_SIZE, which works out the buffer from it: one byte per
  // pixel, whatever colour type the file has.
  image.format = PNG_FORMAT_GRAY;
  std::vector<uint8_t> grey(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, grey.data(), 0, nullptr)) return std::nullopt;
  // Grey values up to 249 count as drawn; 250 to 255 pass as white.
  for (uint8_t g : grey) png.drawn += g < 250;
  return png;
}

// The files a Markdown text embeds (`![text](target)`), their link targets decoded.
std::vector<std::string> embedded(const std::string& markdown) {
  std::vector<std::string> files;
  for (size_t at = markdown.find("!["); at != std::string::npos; at = markdown.find("![", at)) {
    // Without a "](" the first search gives npos and the second then fails too, so the check below
    // catches both. The first ")" ends the target, so one inside a file name must come
    // percent-encoded.
    const size_t open = markdown.find("](", at), close = markdown.find(')', open);
    if (open == std::string::npos || close == std::string::npos) break;
    const std::string target = markdown.substr(open + 2, close - open - 2);
    std::string file;
    for (size_t k = 0; k < target.size(); ++k) {
      unsigned code = 0;
      // "%20" reads as 0x20 and becomes a space; its two digits are skipped here and the percent
      // sign by the loop. A "%" at the very end leaves nothing to scan and is kept as it stands.
      if (target[k] == '%' && std::sscanf(target.substr(k + 1, 2).c_str(), "%2x", &code) == 1) {
        file += char(code);
        k += 2;
      } else {
        file += target[k];
      }
    }
    files.push_back(file);
    at = close;
  }
  return files;
}

// The controller's flash with a table written, as Norvik saves it.
void writeFlash(const std::filesystem::path& state, const TableParameters& table) {
  std::filesystem::create_directories(state);
  std::ofstream flash(state / "flash-7643_1.txt");
  for (size_t i = 0; i < table.size(); ++i) {
    char line[16];
    // Index and value are both hexadecimal: the value 1234 at index 10 becomes "0A 04D2".
    std::snprintf(line, sizeof line, "%02zX %04X\n", i, unsigned(table[i]));
    flash << line;
  }
}

struct Pictured {
  const char* name;
  bool calibrated;
};

class CesimReportPictures : public CesimTest, public testing::WithParamInterface<Pictured> {};

TEST_P(CesimReportPictures, LieBesideTheReportAtTheirLayoutsSizeAndAreLinked) {
  std::vector<std::string> args;
  // The flash has to be in the state folder before the run starts, so that the plug finds the
  // table and both measurements are made with it.
  if (GetParam().calibrated) {
    writeFlash(path("state"), tableOn("typical"));
    args = {"--state", path("state").string()};
  }
  Result run = scenario(
      kDriverKeys + "panel typical\nplug 7643 1\naccuracy 3\naccuracy 2\nreport r.md\n", args);
  ASSERT_EQ(run.status, 0) << run.err;

  // The expected size comes from the layout function itself, so a changed layout needs no new
  // numbers here. Only its last argument depends on whether a table was written.
  const AccuracyLayout layout = accuracyLayout(640, 480, GetParam().calibrated ? 2 : 1);
  std::vector<std::string> pictures{"r-accuracy-1.png", "r-accuracy-2.png"};
  for (const std::string& name : pictures) {
    std::optional<Png> png = readPng(path(name));
    ASSERT_TRUE(png) << name;
    EXPECT_EQ(png->width, layout.width) << name;
    EXPECT_EQ(png->height, layout.height) << name;
    // More than a fiftieth of the pixels must be drawn, which a blank picture of the right size
    // would not pass: 640 x 480 would need over 6144.
    EXPECT_GT(png->drawn, png->width * png->height / 50) << name;
  }
  const TableLayout table = tableLayout();
  std::optional<Png> tablePng = readPng(path("r-table.png"));
  // readPng gives nullopt for a missing file, so without a table this demands that no readable
  // table picture exists.
  EXPECT_EQ(tablePng.has_value(), GetParam().calibrated);
  if (tablePng) {
    EXPECT_EQ(tablePng->width, table.width);
    EXPECT_EQ(tablePng->height, table.height);
    EXPECT_GT(tablePng->drawn, tablePng->width * tablePng->height / 50);
    // The table goes last because the final check compares the embedded files in order, not as a
    // set.
    pictures.push_back("r-table.png");
  }
  for (const std::string& name : pictures) {
    std::string svg = name.substr(0, name.size() - 4) + ".svg";
    EXPECT_NE(readFile(path(svg)).find("<svg"), std::string::npos) << svg;
  }
  EXPECT_EQ(embedded(readFile(path("r.md"))), pictures);
}

INSTANTIATE_TEST_SUITE_P(Calibration, CesimReportPictures,
                         testing::Values(Pictured{"WithoutATable", false},
                                         Pictured{"WithATable", true}),
                         [](const testing::TestParamInfo<Pictured>& info) {
                           return std::string(info.param.name);
                         });

// Each term after the first carries its sign as the operator: "- 0.002745 · raw y", never
// "+ -0.002745 · raw y".
TEST_F(CesimReport, TheAffineEquationsReadAsWritten) {
  writeFlash(path("state"), tableOn("typical"));
  Result run = scenario(kDriverKeys + "panel typical\nplug 7643 1\naccuracy 2\nreport r.md\n",
                        {"--state", path("state").string()});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string report = readFile(path("r.md"));
  for (const char* axis : {"x", "y"}) {
    const std::string start = std::string("screen ") + axis + " = ";
    const size_t at = report.find(start);
    ASSERT_NE(at, std::string::npos) << report;
    const std::string line = report.substr(at, report.find('\n', at) - at);
    double a = 0, b = 0, c = 0;
    char sign1 = 0, sign2 = 0;
    int end = 0;
    // The return value counts the five conversions but not %n, which stores how many characters
    // were read. In "1.5 · raw x - 0.25 · raw y + 3" the operators go to the two signs and b is
    // 0.25.
    ASSERT_EQ(std::sscanf(line.c_str() + start.size(), "%lf · raw x %c %lf · raw y %c %lf%n", &a,
                          &sign1, &b, &sign2, &c, &end),
              5)
        << line;
    // The pattern must use up the whole line, so nothing may follow the last number.
    EXPECT_EQ(static_cast<size_t>(end), line.size() - start.size()) << line;
    EXPECT_TRUE((sign1 == '+' || sign1 == '-') && (sign2 == '+' || sign2 == '-')) << line;
    EXPECT_GE(b, 0) << line;  // the sign is the operator's
    EXPECT_GE(c, 0) << line;
  }
  EXPECT_EQ(report.find("+ -"), std::string::npos) << report;
}

TEST_F(CesimReport, TwoReportsInOneFolderKeepTheirOwnPictures) {
  // The second report covers both measurements made so far, the first only its own. The space in
  // "my report" also puts the encoding of link targets to the test.
  Result run = scenario(kDriverKeys +
                        "panel ideal\nplug 7643 1\naccuracy 2\nreport a.md\naccuracy 2\n"
                        "report my report.md\n");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(embedded(readFile(path("a.md"))), std::vector<std::string>{"a-accuracy-1.png"});
  std::vector<std::string> mine = embedded(readFile(path("my report.md")));
  EXPECT_EQ(mine,
            (std::vector<std::string>{"my report-accuracy-1.png", "my report-accuracy-2.png"}));
  for (const std::string& file : mine) EXPECT_TRUE(readPng(path(file))) << file;
  EXPECT_TRUE(readPng(path("a-accuracy-1.png")));
  EXPECT_FALSE(std::filesystem::exists(path("a-accuracy-2.png")));
}

TEST_F(CesimReport, APictureThatCannotBeWrittenStopsTheReportAndIsNamed) {
  // A folder under the picture's name makes opening it for writing fail, whatever rights the user
  // running the test has.
  std::filesystem::create_directory(path("r-accuracy-1.png"));
  Result run = scenario(kDriverKeys + "panel ideal\nplug 7643 1\naccuracy 2\nreport r.md\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find(":11: cannot write r-accuracy-1.png"), std::string::npos) << run.err;
  // No report may be left behind that links to a picture nobody can open.
  EXPECT_FALSE(std::filesystem::exists(path("r.md")));
}

}  // namespace
}  // namespace ce::cesim::test
