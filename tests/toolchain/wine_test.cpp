// The PE programs under Wine, headless, beside cesim: the same dialog templates laid out by
// both window systems give the same controls, texts, styles and rectangles in dialog units;
// Norvik without its driver says what it says in cesim; and Ordane's Install meets the
// desktop's access rules, which CE does not have. They share the run's Wine prefix and X
// server (wine_run.h).
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "cesim_dialogs.h"
#include "cesim_process.h"
#include "wine_run.h"

namespace toolchain_test {
namespace {

using ce::cesim::test::readFile;
using ce::cesim::test::spawn;
using ce::cesim::test::waitFor;

struct Dialog {
  const char* program;
  const char16_t* cePath;
  int id;
};

class WineDialog : public Wine, public testing::WithParamInterface<Dialog> {};

// Each window system lays out the program's own template; the comparison, side by side, goes
// to <program>-controls.txt in the run's folder.
TEST_P(WineDialog, HasTheControlsItHasInCesim) {
  const Dialog& d = GetParam();
  fs::path module = kSetup / d.program;
  std::vector<std::string> wine = lines(
      probe({"template", windows(module), std::to_string(d.id)}, std::string(d.program) + "-wine"));
  std::string cesimShot = (dir() / (std::string(d.program) + "-cesim.png")).string();
  std::vector<std::string> cesim =
      cesimControlList(CE_IMAGE_SETUP_DIR "/" + std::string(d.program), d.cePath, d.id, cesimShot);
  std::ofstream table(dir() / (std::string(d.program) + "-controls.txt"));
  for (size_t i = 0; i < std::max(wine.size(), cesim.size()); ++i)
    table << "wine:  " << (i < wine.size() ? wine[i] : "")
          << "\ncesim: " << (i < cesim.size() ? cesim[i] : "") << "\n";
  ASSERT_FALSE(wine.empty());
  EXPECT_EQ(wine, cesim);
}

INSTANTIATE_TEST_SUITE_P(
    Programs, WineDialog,
    testing::Values(Dialog{"Norvik.exe", u"\\Storage Card\\Setup\\Norvik.exe", 103},
                    Dialog{"Ordane.exe", u"\\Storage Card\\Setup\\Ordane.exe", 102}),
    [](const testing::TestParamInfo<Dialog>& info) {
      return std::string(info.param.program).substr(0, 6);
    });

// As in cesim without the driver (tests/scenarios/utility_no_driver.cesim): the message box,
// then the end with status 0, and no dialog.
TEST_F(Wine, NorvikWithoutItsDriverSaysSoAndEnds) {
  int norvik = start({"wine", (kSetup / "Norvik.exe").string()});
  std::string text = probe({"message", "ERROR"}, "norvik-message.txt");
  EXPECT_EQ(text, "Error to open front panel driver\n");
  EXPECT_EQ(waitFor(norvik, 60), 0);

  fs::create_directories(dir() / "cesim");
  std::ofstream(dir() / "cesim" / "no_driver.cesim")
      << "run \"\\Storage Card\\Setup\\Norvik.exe\"\nexpect msgbox " << text;
  int cesim = spawn(CESIM_PATH,
                    {"--trace", (dir() / "cesim" / "trace.txt").string(),
                     (dir() / "cesim" / "no_driver.cesim").string()},
                    dir() / "cesim" / "out.txt", dir() / "cesim" / "err.txt");
  EXPECT_EQ(waitFor(cesim, 60), 0) << readFile(dir() / "cesim" / "err.txt");
  EXPECT_NE(readFile(dir() / "cesim" / "trace.txt")
                .find("text=\"Error to open front panel driver\" caption=\"ERROR\""),
            std::string::npos);
}

// CE ignores RegCreateKeyExW's access mask, and Ordane asks for none (0). A desktop's Windows
// gives a key handle the rights asked for: the keys are made, but none of their values can be
// written, and Install says it failed. (In cesim, as on the device, it succeeds.)
TEST_F(Wine, OrdaneInstallMeetsTheDesktopsAccessRules) {
  int ordane = start({"wine", (kSetup / "Ordane.exe").string()});
  probe({"shot", "Ordane"}, "Ordane-live.bmp");
  EXPECT_TRUE(fs::exists(dir() / "Ordane-live.bmp"));
  std::vector<std::string> click{"wine", kProbe.string(), "click", "Ordane", "Install"};
  ASSERT_EQ(run(click, 60), 0);
  EXPECT_EQ(probe({"message", "Ordane"}, "ordane-message.txt"), "Driver Install Failed!\n");

  const std::string key = "HKLM\\Drivers\\USB\\LoadClients\\7643_1\\Default\\Default\\UTPSTRM";
  EXPECT_EQ(run({"wine", "reg", "query", key}, 60), 0) << "the key was not made";
  EXPECT_NE(run({"wine", "reg", "query", key, "/v", "DLL"}, 60), 0) << "a value was written";
  kill(ordane, SIGTERM);
  waitFor(ordane, 30);
}

}  // namespace
}  // namespace toolchain_test
