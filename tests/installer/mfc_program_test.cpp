// The class library's program entry, seen from a program that names itself and runs the
// library's message loop.
#include <gtest/gtest.h>
#include <unistd.h>

#include <ce/image.h>
#include <ce/trace.h>

#include <filesystem>

namespace installer_test {
namespace {

TEST(MfcProgramTest, NamedApplicationEndsThroughTheMessageLoop) {
  std::string pattern = (std::filesystem::temp_directory_path() / "installer-mfc-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  std::filesystem::path image = pattern;
  std::filesystem::copy_file(MFC_PROBE_MODULE_FILE, image / "MfcProbe.exe");
  ce::image::setRoot(image);
  ce::trace::clear();

  ce::image::Program program;
  std::string error;
  ASSERT_TRUE(ce::image::runProgram(u"\\MfcProbe.exe", program, error)) << error;
  int exitCode = -1;
  EXPECT_TRUE(ce::image::waitProgram(program, 10000, exitCode));
  EXPECT_EQ(exitCode, 7);
  std::vector<std::string> debugLines;
  for (const ce::trace::Line& line : ce::trace::lines())
    if (line.kind == "debug") debugLines.push_back(line.text);
  // The name it was given, and the registry key it set.
  EXPECT_EQ(debugLines, (std::vector<std::string>{"Probe Name", "Probe Key"}));
  std::filesystem::remove_all(image);
}

}  // namespace
}  // namespace installer_test
