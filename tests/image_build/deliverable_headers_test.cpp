// The deliverables include only what a CE compiler has, and the check finds any other header
// in a copy of them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "deliverable_headers.h"
#include "work_folder.h"

namespace image_build {
namespace {

namespace fs = std::filesystem;

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

TEST(DeliverableHeaders, AreThePlatformsAndStringStdlibAndNewOnly) {
  std::vector<std::string> found =
      disallowedIncludes(deliverableFolders(CE_SOURCE_DIR), platformHeaderFolders(CE_SOURCE_DIR));
  EXPECT_TRUE(found.empty()) << joined(found);
}

struct AddedInclude {
  const char* what;
  const char* file;  // under the source folder
  const char* line;
};

class DeliverableHeadersFind : public testing::TestWithParam<AddedInclude> {};

TEST_P(DeliverableHeadersFind, AnIncludeAddedToACopy) {
  const AddedInclude& added = GetParam();
  const fs::path copy = WorkFolder();
  for (const char* folder : {"driver", "shared", "utility", "installer", "platform/mfc/include"}) {
    fs::create_directories(copy / folder);
    for (const fs::directory_entry& e : fs::directory_iterator(fs::path(CE_SOURCE_DIR) / folder))
      if (e.is_regular_file()) fs::copy_file(e.path(), copy / folder / e.path().filename());
  }
  std::ofstream(copy / added.file, std::ios::app) << added.line << "\n";

  std::vector<std::string> found =
      disallowedIncludes(deliverableFolders(copy), platformHeaderFolders(CE_SOURCE_DIR));
  ASSERT_EQ(found.size(), 1u) << joined(found);
  EXPECT_NE(found[0].find((copy / added.file).string() + ":"), std::string::npos) << found[0];
  const std::string header = std::string(added.line).substr(std::string(added.line).rfind(' ') + 1);
  EXPECT_NE(found[0].find(": " + header + " is "), std::string::npos) << found[0];
}

INSTANTIATE_TEST_SUITE_P(
    Includes, DeliverableHeadersFind,
    testing::Values(
        AddedInclude{"Cxx11Header", "driver/attach.cpp", "#include <atomic>"},
        AddedInclude{"CxxCRuntimeName", "shared/utp_reports.h", "#include <cstring>"},
        AddedInclude{"UnlistedCRuntime", "utility/main_dialog.cpp", "#include <stdio.h>"},
        AddedInclude{"IndentedAndSpaced", "installer/installer_dlg.h", "  #  include <vector>"},
        AddedInclude{"QuotedLibraryHeader", "installer/driver_keys.cpp", "#include \"string\""},
        AddedInclude{"InTheClassLibrary", "platform/mfc/include/afxwin.h", "#include <string>"}),
    [](const testing::TestParamInfo<AddedInclude>& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace image_build
