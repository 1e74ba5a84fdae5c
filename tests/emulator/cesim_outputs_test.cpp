// A run writes only the files it was asked to write and those of its own state folder: every
// output is checked as a file before anything is written (links followed to their end, the
// report's pictures and the state folder's files included), and a failed write leaves the
// file that was there.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cesim_process.h"

namespace ce::cesim::test {
namespace {

namespace fs = std::filesystem;

using CesimOutputs = CesimTest;

struct Refused {
  const char* name;
  std::vector<std::string> args;  // in the test's folder: r.cesim, the state folder st
  std::string message;
};

void PrintTo(const Refused& r, std::ostream* os) {
  *os << r.name;
}

class CesimOutputsRefused : public CesimTest, public testing::WithParamInterface<Refused> {
 protected:
  void SetUp() override {
    CesimTest::SetUp();
    write("r.cesim", "report rep.md\n");
    write("shot-hive.cesim", "shot st/registry.reg\n");
    write("shot-link.cesim", "shot hive-link\n");
    write("rep-accuracy-1.png", "report rep.md\n");
    fs::create_directory(path("st"));
    write("st/registry.reg", "[HKEY_LOCAL_MACHINE\\Software\\Kept]\n");
    write("st/flash-7643_1.txt", "00 0001\n");
    fs::create_symlink("newfile", path("dangling"));
    fs::create_symlink("st/registry.reg", path("hive-link"));
    fs::create_hard_link(path("st/registry.reg"), path("hive-hard"));
  }
};

// Refused with status 2, both named, and nothing written: no file changed, none made.
TEST_P(CesimOutputsRefused, BeforeAnythingIsWritten) {
  const std::vector<std::string> kept{"r.cesim", "rep-accuracy-1.png", "st/registry.reg",
                                      "st/flash-7643_1.txt"};
  std::vector<std::string> before;
  for (const std::string& file : kept) before.push_back(readFile(path(file)));
  Result run = cesim(GetParam().args, 60, "exec < /dev/null;");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, GetParam().message + "\n");
  for (size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(readFile(path(kept[i])), before[i]) << kept[i];
  EXPECT_FALSE(fs::exists(path("newfile")));
  EXPECT_FALSE(fs::exists(path("out")));
  EXPECT_FALSE(fs::exists(path("st/cesim.lock")));
  EXPECT_TRUE(fs::is_symlink(path("hive-link")));
}

INSTANTIATE_TEST_SUITE_P(
    Table, CesimOutputsRefused,
    testing::Values(
        // 3: a report's pictures, whose names derive from the report's.
        Refused{"TheTraceAsAReportsPicture",
                {"--out", "out", "--trace", "out/rep-accuracy-1.svg", "r.cesim"},
                "r.cesim:1: report out/rep.md would write its pictures over the trace (--trace "
                "out/rep-accuracy-1.svg); give it another name"},
        Refused{"TheCaptureAsAReportsTablePicture",
                {"--pcap", "rep-table.png", "r.cesim"},
                "r.cesim:1: report rep.md would write its pictures over the capture (--pcap "
                "rep-table.png); give it another name"},
        Refused{"TheScenarioAsItsOwnReportsPicture",
                {"rep-accuracy-1.png"},
                "rep-accuracy-1.png:1: report rep.md would write its pictures over the scenario "
                "rep-accuracy-1.png; give it another name"},
        // 4: the state folder's own files.
        Refused{"TheTraceOverTheHive",
                {"--state", "st", "--trace", "st/registry.reg", "r.cesim"},
                "cesim: --trace st/registry.reg lies in the state folder (--state st), whose "
                "files the run writes; give it a place outside"},
        Refused{"TheTraceOverTheFlash",
                {"--state", "st", "--trace", "./st/../st/flash-7643_1.txt", "r.cesim"},
                "cesim: --trace ./st/../st/flash-7643_1.txt lies in the state folder (--state "
                "st), whose files the run writes; give it a place outside"},
        Refused{"TheCaptureOverAHardLinkOfTheHive",
                {"--state", "st", "--pcap", "hive-hard", "r.cesim"},
                "cesim: --pcap hive-hard lies in the state folder (--state st), whose files the "
                "run writes; give it a place outside"},
        Refused{"AShotOverTheHive",
                {"--state", "st", "shot-hive.cesim"},
                "shot-hive.cesim:1: shot st/registry.reg lies in the state folder (--state st), "
                "which it would overwrite; give it another name"},
        Refused{"AShotThroughALinkToTheHive",
                {"--state", "st", "shot-link.cesim"},
                "shot-link.cesim:1: shot hive-link lies in the state folder (--state st), which "
                "it would overwrite; give it another name"},
        // 5: a dangling link names the file it would create.
        Refused{"ADanglingLinkAndTheCaptureItPointsAt",
                {"--trace", "dangling", "--pcap", "newfile", "r.cesim"},
                "cesim: --trace dangling and --pcap newfile name one file, and one would "
                "overwrite the other; give each a file of its own"},
        Refused{"ADanglingLinkAndTheRecordingItPointsAt",
                {"--console", "--trace", "dangling", "--record", "newfile"},
                "cesim: --trace dangling and --record newfile name one file, and one would "
                "overwrite the other; give each a file of its own"}),
    [](const testing::TestParamInfo<Refused>& info) { return std::string(info.param.name); });

// 3: a console `report` is checked as it comes, its pictures too; the session goes on.
TEST_F(CesimOutputs, AConsoleReportOverTheRecordingIsRefusedAndTheSessionGoesOn) {
  write("in.txt", kDriverKeys + "plug 7643 1\nreport rep.md\nprint after\n");
  Result run = cesim({"--console", "--record", "rep-accuracy-1.png"}, 60, "exec < in.txt;");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("console:9: report rep.md would write its pictures over the recording "
                         "(--record rep-accuracy-1.png); give it another name\n"),
            std::string::npos)
      << run.err;
  const std::string recording = readFile(path("rep-accuracy-1.png"));
  EXPECT_EQ(recording.rfind("# A session recorded by ", 0), 0u);
  EXPECT_NE(recording.find("console:10: print after"), std::string::npos) << recording;
  EXPECT_FALSE(fs::exists(path("rep.md")));
}

bool isCharacterDevice(const fs::path& file) {
  struct stat s;
  return lstat(file.c_str(), &s) == 0 && S_ISCHR(s.st_mode);
}

// 1: libpng's own writer removed the file of a failed write, a device node too. These are
// made here, never the machine's own.
TEST_F(CesimOutputs, AShotIntoADeviceNodeWritesInPlaceAndLeavesTheNode) {
  if (geteuid() != 0) GTEST_SKIP() << "making a device node needs root";
  ASSERT_EQ(mknod(path("full").c_str(), S_IFCHR | 0666, makedev(1, 7)), 0);
  ASSERT_EQ(mknod(path("null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
  write("s.cesim", "shot null\nshot full\n");
  Result run = cesim({"s.cesim"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "s.cesim:2: cannot write full: No space left on device\n");
  EXPECT_TRUE(isCharacterDevice(path("full")));
  EXPECT_TRUE(isCharacterDevice(path("null")));
}

// The names in the test's folder that are not `kept`.
std::vector<std::string> othersIn(const fs::path& folder, const std::vector<std::string>& kept) {
  std::vector<std::string> others;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (std::find(kept.begin(), kept.end(), name) == kept.end()) others.push_back(name);
  }
  return others;
}

TEST_F(CesimOutputs, AShotThatFillsTheDiskLeavesThePictureThatWasThere) {
  write("old.png", "the picture of an earlier run");
  chmod(path("old.png").c_str(), 0600);
  write("s.cesim", "shot old.png\n");
  Result run = cesim({"s.cesim"}, 60, "trap '' XFSZ; ulimit -f 1;");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "s.cesim:1: cannot write old.png: File too large\n");
  EXPECT_EQ(readFile(path("old.png")), "the picture of an earlier run");
  EXPECT_EQ(othersIn(dir_, {"old.png", "s.cesim", "stdout.txt", "stderr.txt"}),
            std::vector<std::string>{})
      << "the temporary file stayed";

  // Written in full, it replaces the picture and keeps its permissions.
  run = cesim({"s.cesim"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(readFile(path("old.png")).substr(1, 3), "PNG");
  EXPECT_EQ(fs::status(path("old.png")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(CesimOutputs, AShotThroughALinkReplacesItsTargetAndTheLinkStays) {
  write("picture.png", "old");
  fs::create_symlink("picture.png", path("link.png"));
  write("s.cesim", "shot link.png\n");
  Result run = cesim({"s.cesim"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(fs::is_symlink(path("link.png")));
  EXPECT_EQ(readFile(path("picture.png")).substr(1, 3), "PNG");
}

}  // namespace
}  // namespace ce::cesim::test
