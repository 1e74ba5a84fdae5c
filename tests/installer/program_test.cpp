// Ordane as a whole: its dialog, the Install button, the message box and the keys.
#include <gtest/gtest.h>

#include <ce/live_counts.h>
#include <ce/registry_host.h>
#include <ce/trace.h>
#include <ce/windows_host.h>

#include <algorithm>
#include <filesystem>

#include "program_fixture.h"
#include "registry_probe.h"

namespace installer_test {
namespace {

constexpr char16_t kProgram[] = u"\\Storage Card\\Setup\\Ordane.exe";

// Builds a line in the form the trace records, for example text="Driver Install Failed!"
// caption="Ordane".
std::string msgboxLine(const char* text, const char* caption) {
  return std::string("text=\"") + text + "\" caption=\"" + caption + "\"";
}

TEST_F(OrdaneProgramTest, InstallWritesBothKeysAndReportsSuccess) {
  ASSERT_TRUE(start(kProgram));
  EXPECT_EQ(install(), u"Driver Install Success!");
  // The box offers OK alone; Ordane's own button is under it.
  const std::vector<std::u16string> buttons = ce::windows::buttonTexts();
  EXPECT_EQ(std::count(buttons.begin(), buttons.end(), u"OK"), 1);
  EXPECT_EQ(std::count(buttons.begin(), buttons.end(), u"Cancel"), 0);
  EXPECT_EQ(messageBoxLines(),
            std::vector<std::string>{msgboxLine("Driver Install Success!", "Ordane")});
  ASSERT_TRUE(dismissMessageBox());
  EXPECT_EQ(valuesOf(kRow1Key).at(0).text(), u"\\Storage Card\\Setup\\1\\TAVRIN1.dll");
  EXPECT_EQ(valuesOf(kRow2Key).at(0).text(), u"\\Storage Card\\Setup\\2\\TAVRIN2.dll");
}

TEST_F(OrdaneProgramTest, InstallPressedTwiceRewritesTheDefaults) {
  ASSERT_TRUE(start(kProgram));
  EXPECT_EQ(install(), u"Driver Install Success!");
  ASSERT_TRUE(dismissMessageBox());
  // Both values differ from the defaults, 0 for Rotation and 2 for HIDMode, so the checks below
  // can pass only if the second press wrote them again.
  setDword(kRow1Key, u"Rotation", 3);
  setDword(kRow2Key, u"HIDMode", 0);

  EXPECT_EQ(install(), u"Driver Install Success!");
  ASSERT_TRUE(dismissMessageBox());
  EXPECT_EQ(messageBoxLines(),
            std::vector<std::string>(2, msgboxLine("Driver Install Success!", "Ordane")));
  // Values are addressed by their position in the key: 3 is Rotation, 5 is HIDMode.
  EXPECT_EQ(valuesOf(kRow1Key).at(3).dword(), 0u);
  EXPECT_EQ(valuesOf(kRow2Key).at(5).dword(), 2u);
  EXPECT_EQ(valuesOf(kRow1Key).size(), 7u);
}

// The caption is the application name, which follows the program's file name.
struct RenameCase {
  const char* name;
  const char16_t* path;
  const char* caption;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to print the parameter;
// without it the struct would be shown as raw bytes.
void PrintTo(const RenameCase& rename, std::ostream* out) {
  *out << rename.caption;
}

class OrdaneRenamedTest : public OrdaneProgramTest,
                          public ::testing::WithParamInterface<RenameCase> {};

TEST_P(OrdaneRenamedTest, MessageBoxCaptionFollowsTheFileName) {
  ASSERT_TRUE(start(GetParam().path));
  EXPECT_EQ(install(), u"Driver Install Success!");
  ASSERT_TRUE(dismissMessageBox());
  EXPECT_EQ(messageBoxLines(),
            std::vector<std::string>{msgboxLine("Driver Install Success!", GetParam().caption)});
}

// The third path has a dot in a folder name and none in the file name, so cutting at the last dot
// of the whole path would give a wrong caption. The test names come from a separate field because
// GoogleTest doesn't accept a space such as the one in "Touch Setup".
INSTANTIATE_TEST_SUITE_P(
    Names, OrdaneRenamedTest,
    ::testing::Values(
        RenameCase{"WithSpace", u"\\Storage Card\\Setup\\Touch Setup.exe", "Touch Setup"},
        RenameCase{"UpperCase", u"\\Storage Card\\Setup\\ORDANE2.EXE", "ORDANE2"},
        RenameCase{"DotInFolderOnly", u"\\Storage Card\\v1.2\\Installer", "Installer"}),
    [](const ::testing::TestParamInfo<RenameCase>& info) { return std::string(info.param.name); });

TEST_F(OrdaneProgramTest, RefusedKeyReportsFailureAndWritesTheOtherRow) {
  // Stays in force for the whole test; the fixture's TearDown() lifts it.
  ce::registry::refuseKey(kRow1Key);
  ASSERT_TRUE(start(kProgram));
  EXPECT_EQ(install(), u"Driver Install Failed!");
  ASSERT_TRUE(dismissMessageBox());
  EXPECT_EQ(messageBoxLines(),
            std::vector<std::string>{msgboxLine("Driver Install Failed!", "Ordane")});
  // Seven values mean the second row was written in full although the first was refused.
  EXPECT_EQ(valuesOf(kRow2Key).size(), 7u);
}

TEST_F(OrdaneProgramTest, UnsavableHiveReportsFailureAndLeavesNoKeyOpen) {
  ASSERT_TRUE(start(kProgram));
  // Counted once the program is up, so handles it holds from starting are part of the baseline and
  // only those left by a press show as a difference.
  const int64_t openKeys = ce::live::count("registry-keys");
  ce::registry::persistTo(std::filesystem::path(::testing::TempDir()) / "missing-folder" /
                          "registry.reg");
  EXPECT_EQ(install(), u"Driver Install Failed!");
  // Restored before the box is dismissed, since the install has already finished once its message
  // is up.
  ce::registry::persistTo({});
  ASSERT_TRUE(dismissMessageBox());
  EXPECT_EQ(ce::live::count("registry-keys"), openKeys);
  EXPECT_FALSE(keyExists(kRow1Key));
  EXPECT_FALSE(keyExists(kRow2Key));
  // The next press, with the hive savable again, succeeds.
  EXPECT_EQ(install(), u"Driver Install Success!");
  ASSERT_TRUE(dismissMessageBox());
  EXPECT_EQ(ce::live::count("registry-keys"), openKeys);
}

// A folder whose driver paths would pass 259 characters, and a module path longer than
// the program's buffer: no key is written.
TEST_F(OrdaneProgramTest, OverlongPathsReportFailureWithoutWritingKeys) {
  // The folder has 14 + 240 = 254 characters. Adding the 14 of "\1\TAVRIN1.dll" gives 268, past
  // the limit of 259. The second program path has 254 + 1 + 30 + 11 = 296 characters.
  const std::u16string deep = u"\\Storage Card\\" + std::u16string(240, u'd');
  for (const std::u16string& path :
       {deep + u"\\Ordane.exe", deep + u"\\" + std::u16string(30, u'e') + u"\\Ordane.exe"}) {
    SCOPED_TRACE(path.size());
    ASSERT_TRUE(start(path));
    EXPECT_EQ(install(), u"Driver Install Failed!");
    ASSERT_TRUE(dismissMessageBox());
    // The trace isn't cleared between the two rounds, so only its newest line belongs to this one.
    EXPECT_EQ(messageBoxLines().back(), msgboxLine("Driver Install Failed!", "Ordane"));
    EXPECT_FALSE(keyExists(kRow1Key));
    EXPECT_FALSE(keyExists(kRow2Key));
    // Ends this round's program before the next one starts, and shows that a failed install
    // doesn't change the exit code.
    EXPECT_EQ(closeDialog(), 0);
  }
}

// The dialog's initialisation leaves the focus to the platform, which gives it to the
// first control that takes it.
TEST_F(OrdaneProgramTest, InstallButtonHasTheFocusWhenTheDialogComesUp) {
  ASSERT_TRUE(start(kProgram));
  const HWND install = GetDlgItem(dialogWindow(), 1005);
  ASSERT_NE(install, nullptr);
  EXPECT_EQ(GetFocus(), install);
}

TEST_F(OrdaneProgramTest, DialogCarriesTheProgramIconInBothSizes) {
  ASSERT_TRUE(start(kProgram));
  auto big = SendMessageW(dialogWindow(), WM_GETICON, ICON_BIG, 0);
  auto small = SendMessageW(dialogWindow(), WM_GETICON, ICON_SMALL, 0);
  // WM_GETICON returns 0 when no icon is set. The equality below then shows that one handle serves
  // both sizes.
  EXPECT_NE(big, 0);
  EXPECT_EQ(small, big);
}

// Each program has its own application object, named after its own file.
TEST_F(OrdaneProgramTest, TwoProgramsAtOnceKeepTheirOwnNames) {
  ASSERT_TRUE(start(kProgram));
  ASSERT_TRUE(start(u"\\Storage Card\\Setup\\Second.exe"));
  // The program started last is on top, so this press reaches Second. Only after it is closed does
  // the same click reach Ordane, which gives the order of the expected lines.
  EXPECT_EQ(install(), u"Driver Install Success!");
  ASSERT_TRUE(dismissMessageBox());
  EXPECT_EQ(closeDialog(), 0);
  EXPECT_EQ(install(), u"Driver Install Success!");
  ASSERT_TRUE(dismissMessageBox());
  EXPECT_EQ(messageBoxLines(),
            (std::vector<std::string>{msgboxLine("Driver Install Success!", "Second"),
                                      msgboxLine("Driver Install Success!", "Ordane")}));
}

// The caption's Close button sends WM_CLOSE, which the dialog turns into Cancel.
TEST_F(OrdaneProgramTest, CloseEndsTheProgram) {
  ASSERT_TRUE(start(kProgram));
  // Posting returns at once, without waiting for the dialog to handle the message; waitForExit()
  // then does the waiting.
  ASSERT_TRUE(PostMessageW(dialogWindow(), WM_CLOSE, 0, 0));
  EXPECT_EQ(waitForExit(), 0);
  EXPECT_FALSE(IsWindow(dialogWindow()));
}

TEST_F(OrdaneProgramTest, CaptionOkEndsTheProgramWithoutWritingKeys) {
  ASSERT_TRUE(start(kProgram));
  EXPECT_EQ(closeDialog(), 0);
  // No message box line in the trace means that closing didn't run an install on the way out.
  EXPECT_TRUE(messageBoxLines().empty());
  EXPECT_FALSE(keyExists(kRow1Key));
}

}  // namespace
}  // namespace installer_test
