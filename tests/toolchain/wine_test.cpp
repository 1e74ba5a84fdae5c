// The PE programs under Wine, headless, beside cesim: the same dialog templates laid out by
// both window systems give the same controls, texts, styles and rectangles in dialog units;
// Norvik without its driver says what it says in cesim; and Ordane's Install meets the
// desktop's access rules, which CE does not have. One Wine prefix and one X server serve the
// whole run: a new prefix takes Wine some twenty seconds to make, and the checks run one
// after the other in this process, so none of them meets another's windows.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "cesim_dialogs.h"
#include "cesim_process.h"

namespace toolchain_test {
namespace {

namespace fs = std::filesystem;
using ce::cesim::test::readFile;
using ce::cesim::test::spawn;
using ce::cesim::test::waitFor;
using ce::cesim::test::waitForText;

const fs::path kSetup = CE_PE_SETUP_DIR;
const fs::path kProbe = CE_PE_DIR "/dialog_probe.exe";

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// The run's X server and Wine prefix, made once before the first check.
class WineRun : public testing::Environment {
 public:
  void SetUp() override {
    // The last run's lists, tables and screenshots stay here; its prefix only on a failure.
    dir_ = fs::path(CE_WINE_DIR) / "run";
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "fb");
    xvfb_ = spawn("/bin/sh",
                  {"-c", "exec Xvfb -displayfd 1 -screen 0 800x600x24 -nolisten tcp -fbdir \"$0\"",
                   (dir_ / "fb").string()},
                  dir_ / "xvfb.txt", dir_ / "xvfb-err.txt");
    if (!waitForText(dir_ / "xvfb.txt", "\n", 30)) return;
    std::string number = readFile(dir_ / "xvfb.txt");
    environment_ = {{"DISPLAY", ":" + number.substr(0, number.find('\n'))},
                    {"WINEPREFIX", (dir_ / "prefix").string()},
                    {"WINEARCH", "win32"},
                    {"WINEDEBUG", "-all"},
                    // No Mono or Gecko installer dialogs on a new prefix.
                    {"WINEDLLOVERRIDES", "mscoree,mshtml="}};
    prefixMade_ = run({"wineboot", "-i"}, 120) == 0;
  }

  void TearDown() override {
    if (!environment_.empty()) run({"wineserver", "-k"}, 30);
    if (xvfb_ > 0) {
      kill(xvfb_, SIGTERM);
      waitFor(xvfb_, 10);
    }
    if (!testing::UnitTest::GetInstance()->Failed()) fs::remove_all(dir_ / "prefix");
  }

  // A command of Wine's with the run's prefix and display; its exit status.
  static int run(const std::vector<std::string>& command, double seconds) {
    return waitFor(start(command), seconds);
  }
  static int start(const std::vector<std::string>& command) {
    static int count = 0;
    std::string log = (dir_ / ("wine-" + std::to_string(++count))).string();
    std::vector<std::string> args(command.begin() + 1, command.end());
    return spawn(
        "/usr/bin/env",
        [&] {
          std::vector<std::string> all{command[0]};
          all.insert(all.end(), args.begin(), args.end());
          return all;
        }(),
        log + ".out", log + ".err", environment_);
  }

  static fs::path dir_;
  static int xvfb_;
  static bool prefixMade_;
  static std::map<std::string, std::string> environment_;
};

fs::path WineRun::dir_;
int WineRun::xvfb_ = -1;
bool WineRun::prefixMade_ = false;
std::map<std::string, std::string> WineRun::environment_;
const testing::Environment* const kWineRun = testing::AddGlobalTestEnvironment(new WineRun);

class Wine : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(WineRun::environment_.empty())
        << "Xvfb did not start: " << readFile(dir_ / "xvfb-err.txt");
    ASSERT_TRUE(WineRun::prefixMade_) << "wineboot could not make the prefix " << (dir_ / "prefix");
  }

  static int run(const std::vector<std::string>& command, double seconds) {
    return WineRun::run(command, seconds);
  }
  static int start(const std::vector<std::string>& command) { return WineRun::start(command); }

  // The path as the Windows side names it (Wine's drive Z: is the root).
  static std::string windows(const fs::path& path) {
    std::string name = "Z:" + fs::absolute(path).string();
    for (char& c : name)
      if (c == '/') c = '\\';
    return name;
  }

  static std::string probe(const std::vector<std::string>& args, const std::string& out,
                           int expectedStatus = 0) {
    std::vector<std::string> command{"wine", kProbe.string()};
    command.insert(command.end(), args.begin(), args.end());
    command.push_back(windows(dir_ / out));
    if (args[0] == "template") command.push_back(windows(dir_ / (out + ".bmp")));  // its shot
    EXPECT_EQ(run(command, 60), expectedStatus) << "dialog_probe " << args[0] << " " << args[1];
    return readFile(dir_ / out);
  }

  static inline const fs::path& dir_ = WineRun::dir_;
};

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
  std::string cesimShot = (dir_ / (std::string(d.program) + "-cesim.png")).string();
  std::vector<std::string> cesim =
      cesimControlList(CE_IMAGE_SETUP_DIR "/" + std::string(d.program), d.cePath, d.id, cesimShot);
  std::ofstream table(dir_ / (std::string(d.program) + "-controls.txt"));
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

  fs::create_directories(dir_ / "cesim");
  std::ofstream(dir_ / "cesim" / "no_driver.cesim")
      << "run \"\\Storage Card\\Setup\\Norvik.exe\"\nexpect msgbox " << text;
  int cesim = spawn(CESIM_PATH,
                    {"--trace", (dir_ / "cesim" / "trace.txt").string(),
                     (dir_ / "cesim" / "no_driver.cesim").string()},
                    dir_ / "cesim" / "out.txt", dir_ / "cesim" / "err.txt");
  EXPECT_EQ(waitFor(cesim, 60), 0) << readFile(dir_ / "cesim" / "err.txt");
  EXPECT_NE(readFile(dir_ / "cesim" / "trace.txt")
                .find("text=\"Error to open front panel driver\" caption=\"ERROR\""),
            std::string::npos);
}

// CE ignores RegCreateKeyExW's access mask, and Ordane asks for none (0). A desktop's Windows
// gives a key handle the rights asked for: the keys are made, but none of their values can be
// written, and Install says it failed. (In cesim, as on the device, it succeeds.)
TEST_F(Wine, OrdaneInstallMeetsTheDesktopsAccessRules) {
  int ordane = start({"wine", (kSetup / "Ordane.exe").string()});
  probe({"shot", "Ordane"}, "Ordane-live.bmp");
  EXPECT_TRUE(fs::exists(dir_ / "Ordane-live.bmp"));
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
