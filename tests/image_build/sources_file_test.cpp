// Each deliverable's `sources` file names the files its sources.cmake names, and the check
// finds a file added to one of a copy and not to the other.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "sources_file.h"
#include "work_folder.h"

namespace image_build {
namespace {

namespace fs = std::filesystem;

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

class SourcesFile : public testing::TestWithParam<const char*> {};

TEST_P(SourcesFile, NamesTheFilesOfSourcesCmake) {
  std::vector<std::string> differences =
      sourcesFileDifferences(fs::path(CE_SOURCE_DIR) / GetParam());
  EXPECT_TRUE(differences.empty()) << joined(differences);
}

INSTANTIATE_TEST_SUITE_P(Deliverables, SourcesFile,
                         testing::Values("driver", "utility", "installer"));

struct Change {
  const char* what;
  const char* folder;
  const char* file;  // "sources" or "sources.cmake"
  const char* from;
  const char* to;
  const char* named;  // the one difference found names this
};

void replaceIn(const fs::path& file, const std::string& from, const std::string& to) {
  std::ifstream in(file);
  std::string text{std::istreambuf_iterator<char>(in), {}};
  in.close();
  const size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from << " is not in " << file;
  text.replace(at, from.size(), to);
  std::ofstream(file) << text;
}

class SourcesFileFinds : public testing::TestWithParam<Change> {};

TEST_P(SourcesFileFinds, TheChangeOfACopy) {
  const Change& change = GetParam();
  const fs::path copy = WorkFolder();
  for (const fs::directory_entry& e :
       fs::directory_iterator(fs::path(CE_SOURCE_DIR) / change.folder))
    if (e.is_regular_file()) fs::copy_file(e.path(), copy / e.path().filename());
  replaceIn(copy / change.file, change.from, change.to);

  std::vector<std::string> differences = sourcesFileDifferences(copy);
  bool named = false;
  for (const std::string& d : differences) named = named || d.rfind(change.named, 0) == 0;
  EXPECT_TRUE(named) << joined(differences);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, SourcesFileFinds,
    testing::Values(Change{"AddedToSourcesCmake", "driver", "sources.cmake", "/teardown.cpp)",
                           "/teardown.cpp\n  ${CMAKE_CURRENT_LIST_DIR}/pointer.cpp)",
                           "pointer.cpp: in"},
                    Change{"AddedToSources", "utility", "sources", "  taskbar.cpp \\\n",
                           "  taskbar.cpp \\\n  taskbar_icon.cpp \\\n", "taskbar_icon.cpp: in"},
                    Change{"DroppedFromSources", "installer", "sources", "  installer_dlg.cpp \\\n",
                           "", "installer_dlg.cpp: in"},
                    Change{"LastLineOfTheList", "driver", "sources", "  teardown.cpp\n", "\n",
                           "teardown.cpp: in"},
                    Change{"AnotherDefFile", "driver", "sources", "DEFFILE=TAVRIN.def",
                           "DEFFILE=VAVADE.def", "TAVRIN.def: in"},
                    Change{"ResourceScriptMissing", "utility", "sources", "  Norvik.rc",
                           "  Norvik2.rc", "Norvik2.rc: named in"}),
    [](const testing::TestParamInfo<Change>& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace image_build
