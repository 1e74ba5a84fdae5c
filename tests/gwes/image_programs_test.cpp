// The Start menu's list of the image's programs: which files, in which order, by which names.
#include <fstream>

#include "gwes/image_programs.h"
#include "gwes_fixture.h"

namespace {

using ImageProgramsTest = GwesTest;

// One image folder and the list expected from it. `labels` and `cePaths` run in parallel: entry i
// of both is the same program.
struct ListCase {
  std::vector<std::string> files;  // under the image folder
  std::vector<std::u16string> labels;
  std::vector<std::u16string> cePaths;
};

TEST_F(ImageProgramsTest, ProgramsAreNamedByFileAndTheirFoldersOnlyWhereNamesMeet) {
  // Only names ending in .exe count, in any case, and the list is sorted by label without regard
  // to case. A label grows by one folder at a time while it still equals another: of y/a, x/a and
  // b, the first two both become a\Tool.exe and need one folder more, while b\Tool.exe is already
  // unique. A program at the root has no folder to add and keeps its bare name.
  const ListCase cases[] = {
      {{"Storage Card/Setup/Ordane.exe", "Storage Card/Setup/Norvik.exe",
        "Storage Card/Setup/1/TAVRIN1.dll", "notes.txt", "Old.exe.bak"},
       {u"Norvik.exe", u"Ordane.exe"},
       {u"\\Storage Card\\Setup\\Norvik.exe", u"\\Storage Card\\Setup\\Ordane.exe"}},
      {{"b.exe", "A.EXE", "c/C.Exe"},
       {u"A.EXE", u"b.exe", u"C.Exe"},
       {u"\\A.EXE", u"\\b.exe", u"\\c\\C.Exe"}},
      {{"2/Tool.exe", "1/Tool.exe", "Apps/Zed.exe"},
       {u"1\\Tool.exe", u"2\\Tool.exe", u"Zed.exe"},
       {u"\\1\\Tool.exe", u"\\2\\Tool.exe", u"\\Apps\\Zed.exe"}},
      // One folder more where the nearest ones are the same too.
      {{"y/a/Tool.exe", "x/a/Tool.exe", "b/Tool.exe"},
       {u"b\\Tool.exe", u"x\\a\\Tool.exe", u"y\\a\\Tool.exe"},
       {u"\\b\\Tool.exe", u"\\x\\a\\Tool.exe", u"\\y\\a\\Tool.exe"}},
      {{"Tool.exe", "Sub/Tool.exe"},
       {u"Sub\\Tool.exe", u"Tool.exe"},
       {u"\\Sub\\Tool.exe", u"\\Tool.exe"}},
      // Names meet whatever their case, as on the device.
      {{"b/tool.exe", "a/TOOL.EXE"},
       {u"a\\TOOL.EXE", u"b\\tool.exe"},
       {u"\\a\\TOOL.EXE", u"\\b\\tool.exe"}},
      {{"readme.txt"}, {}, {}},
  };
  int n = 0;
  for (const ListCase& c : cases) {
    // A folder for each case, so that no files carry over. `n` is already raised when the messages
    // use it: case 1 lies in image0.
    auto root = tempDir() / ("image" + std::to_string(n++));
    for (const std::string& file : c.files) {
      std::filesystem::create_directories((root / file).parent_path());
      // The files hold a single byte, so a program must be recognised by its name alone.
      std::ofstream(root / file) << "x";
    }
    ce::gwes::ImagePrograms found = ce::gwes::findImagePrograms(root);
    // Finding no programs, as in the last case, is not an error.
    EXPECT_EQ(found.error, "") << "case " << n;
    std::vector<std::u16string> labels, cePaths;
    for (const auto& p : found.programs) {
      labels.push_back(p.label);
      cePaths.push_back(p.cePath);
    }
    EXPECT_EQ(labels, c.labels) << "case " << n;
    EXPECT_EQ(cePaths, c.cePaths) << "case " << n;
  }
}

TEST_F(ImageProgramsTest, AFolderThatCannotBeReadIsNamed) {
  auto missing = tempDir() / "no-image";
  ce::gwes::ImagePrograms found = ce::gwes::findImagePrograms(missing);
  EXPECT_TRUE(found.programs.empty());
  // Only the path and the colon are checked; the reason after them is the system's wording.
  EXPECT_NE(found.error.find(missing.string() + ": "), std::string::npos) << found.error;
}

}  // namespace
