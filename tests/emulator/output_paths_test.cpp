// Which of cesim's paths name one file, and what a run refuses before it writes anything.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

#include "output_paths.h"

namespace ce::cesim {
namespace {

// Gives each test a folder of its own in which one file has three names: file, its hard link hard
// and its symbolic link soft.
class OutputPaths : public testing::Test {
 protected:
  // The current folder is noted before anything else because some tests move into dir_. mkdtemp
  // writes the final name over the X characters, so it needs a buffer it may change.
  void SetUp() override {
    before_ = std::filesystem::current_path();
    std::string pattern = (std::filesystem::temp_directory_path() / "paths-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    // Both files hold the same byte, so a comparison by content would wrongly take them for one
    // file.
    std::ofstream(dir_ / "file") << "x";
    std::ofstream(dir_ / "other") << "x";
    std::filesystem::create_directory(dir_ / "sub");
    std::filesystem::create_hard_link(dir_ / "file", dir_ / "hard");
    std::filesystem::create_symlink(dir_ / "file", dir_ / "soft");
  }
  // The current folder belongs to the whole process: it is put back before the removal so that
  // later tests do not start in a folder that is gone.
  void TearDown() override {
    std::filesystem::current_path(before_);
    std::filesystem::remove_all(dir_);
  }
  // Joins without normalising, so a name like ./sub/../file reaches the tested code with its dots.
  std::string in(const std::string& name) const { return (dir_ / name).string(); }

  std::filesystem::path dir_;
  std::filesystem::path before_;
};

// Both names are relative to the test's folder.
struct Pair {
  const char* a;
  const char* b;
  bool same;
};

class SameFile : public OutputPaths, public testing::WithParamInterface<Pair> {};

// Asks in both orders, since the answer must not depend on which path comes first.
TEST_P(SameFile, ComparesFilesNotSpellings) {
  EXPECT_EQ(sameFile(in(GetParam().a), in(GetParam().b)), GetParam().same);
  EXPECT_EQ(sameFile(in(GetParam().b), in(GetParam().a)), GetParam().same);
}

// Existing files are matched through hard and symbolic links. The name new does not exist, so only
// its path can be compared: sub/../new comes down to new, sub/new does not. A folder is not a file
// to overwrite, hence false for sub against itself.
INSTANTIATE_TEST_SUITE_P(Table, SameFile,
                         testing::Values(Pair{"file", "file", true},
                                         Pair{"file", "./sub/../file", true},
                                         Pair{"file", "hard", true}, Pair{"file", "soft", true},
                                         Pair{"file", "other", false},
                                         // Not there yet: the same path once normalised.
                                         Pair{"new", "sub/../new", true},
                                         Pair{"new", "./new", true}, Pair{"new", "sub/new", false},
                                         Pair{"file", "new", false}, Pair{"sub", "sub", false}));

TEST(SameSpecialFile, TakesAnyNumberOfWriters) {
  EXPECT_FALSE(sameFile("/dev/null", "/dev/null"));
}

// Uses EXPECT because gtest's ASSERT macros return without a value and so do not fit a function
// that returns Options.
Options withOptions(std::vector<std::string> args) {
  Options options;
  std::string error;
  EXPECT_TRUE(parseOptions(args, "/img", options, error)) << error;
  return options;
}

struct Collision {
  std::vector<std::string> args;
  std::string message;  // empty: none
};

class RunFileCollision : public OutputPaths, public testing::WithParamInterface<Collision> {};

// The arguments are relative names, so the test must stand in the folder that holds them before it
// asks.
TEST_P(RunFileCollision, IsNamedBeforeAnythingIsWritten) {
  std::filesystem::current_path(dir_);
  EXPECT_EQ(RunFiles(withOptions(GetParam().args)).collision(), GetParam().message);
}

// The messages repeat each path as it was typed, as with ./y.bin. The hard row shows that the
// scenario is recognised under another name; y.bin and x.txt do not exist yet and collide by path
// alone.
INSTANTIATE_TEST_SUITE_P(
    Table, RunFileCollision,
    testing::Values(
        Collision{{"--trace", "file", "file"},
                  "cesim: --trace file is the scenario file, which it would overwrite; give it "
                  "another file"},
        Collision{{"--pcap", "hard", "file"},
                  "cesim: --pcap hard is the scenario file, which it would overwrite; give it "
                  "another file"},
        Collision{{"--trace", "y.bin", "--pcap", "./y.bin", "file"},
                  "cesim: --trace y.bin and --pcap ./y.bin name one file, and one would "
                  "overwrite the other; give each a file of its own"},
        Collision{{"--console", "--record", "x.txt", "--trace", "x.txt"},
                  "cesim: --trace x.txt and --record x.txt name one file, and one would "
                  "overwrite the other; give each a file of its own"},
        Collision{{"--console", "--record", "file", "file"},
                  "cesim: --record file is the scenario file, which it would overwrite; give it "
                  "another file"},
        // Standard output, standard input and special files are no files to overwrite.
        Collision{{"--trace", "-", "--pcap", "/dev/null", "-"}, ""},
        Collision{{"--trace", "/dev/null", "--pcap", "/dev/null", "file"}, ""},
        Collision{{"--trace", "t.txt", "--pcap", "u.pcap", "file"}, ""}));

// Shots and reports are placed under the output folder before they are compared: t.txt becomes
// out/t.txt, which is the trace. The number in the message is the one stored in the line, not its
// index.
TEST_F(OutputPaths, AShotOrReportOverARunFileIsRefusedWithItsLine) {
  std::filesystem::current_path(dir_);
  std::filesystem::create_directory("out");
  const RunFiles files(withOptions({"--trace", "out/t.txt", "file"}));
  ce::scenario::Script script{"file", {}};
  script.lines.push_back({1, "", ce::scenario::Shot{"s.png"}, {}, {}});
  script.lines.push_back({2, "", ce::scenario::Shot{"t.txt"}, {}, {}});
  EXPECT_EQ(checkLineOutputs(script, files, "out"),
            "file:2: shot out/t.txt is the trace (--trace out/t.txt), which it would overwrite; "
            "give it another name");
  // With the second line gone only s.png is left, which matches no run file, so the answer is
  // empty.
  script.lines.erase(script.lines.begin() + 1);
  EXPECT_EQ(checkLineOutputs(script, files, "out"), "");
  // out/../file leads back to the scenario file, yet the message keeps the unnormalised spelling.
  script.lines.push_back({3, "", ce::scenario::Report{"../file"}, {}, {}});
  EXPECT_EQ(checkLineOutputs(script, files, "out"),
            "file:3: report out/../file is the scenario file, which it would overwrite; give it "
            "another name");
}

}  // namespace
}  // namespace ce::cesim
