// Norvik and Ordane as shipped, under Wine, with the PE driver in the host inside their
// process (tests/pe_host, `pe_host.exe program`), beside cesim with the same screen size and
// the same scenario: the calibration's 50 table values, "PL" on Save, Free Draw's stroke where
// the pen went, and Ordane's keys and values. Each run's files stay in the run's folder under
// programs/<check>: both traces, the shots (wine/*.bmp, cesim/*.png), the table side by side.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "cesim_process.h"
#include "screen_shot.h"
#include "trace_comparison.h"
#include "wine_run.h"

namespace toolchain_test {
namespace {

using ce::cesim::test::kDriverKeys;
using ce::cesim::test::readFile;
using ce::cesim::test::spawn;
using ce::cesim::test::waitFor;

const fs::path kHost = CE_PE_DIR "/pe_host/pe_host.exe";
// Wine's screen is the run's X server's.
const char kScreen[] = "800x600";

const std::string kNorvikStarted = kDriverKeys +
                                   "panel ideal\nplug 7643 1\nwait 500\n"
                                   "run \"\\Storage Card\\Setup\\Norvik.exe\"\nwait-for Norvik\n";

class WineProgram : public Wine {
 protected:
  fs::path work(const std::string& name) {
    const fs::path folder = dir() / "programs" / name;
    fs::create_directories(folder / "wine");
    fs::create_directories(folder / "cesim");
    return folder;
  }

  // cesim on the scenario in `folder`; its exit status.
  int cesim(const fs::path& folder, const std::string& scenario, const std::string& name,
            std::vector<std::string> more = {}) {
    std::ofstream(folder / name) << scenario;
    std::vector<std::string> args{"--screen", kScreen,
                                  "--out",    (folder / "cesim").string(),
                                  "--trace",  (folder / "cesim-trace.txt").string()};
    args.insert(args.end(), more.begin(), more.end());
    args.push_back((folder / name).string());
    return waitFor(spawn(CESIM_PATH, args, folder / "cesim-out.txt", folder / "cesim-err.txt"),
                   120);
  }

  // The program with the host in it, on the scenario in `folder`; its exit status. Each
  // shot is kept as PNG too.
  int wine(const fs::path& folder, const std::string& program, const std::string& scenario) {
    std::ofstream(folder / "wine.cesim") << scenario;
    const int status =
        runTo({"wine", kHost.string(), "program", windows(fs::path(CE_PE_DIR) / "image"), program,
               windows(folder / "wine.cesim"), windows(folder / "host-trace.txt"),
               windows(folder / "wine")},
              folder / "wine-out.txt", 180);
    for (const fs::directory_entry& file : fs::directory_iterator(folder / "wine")) {
      ScreenShot shot;
      if (file.path().extension() != ".bmp") continue;
      EXPECT_TRUE(readScreenShot(file.path(), shot)) << file.path();
      EXPECT_TRUE(writePng(shot, fs::path(file.path()).replace_extension(".png"))) << file.path();
    }
    return status;
  }
};

// With a second client at once: while Norvik reads the controller's raw samples every 20 ms,
// another client of UTP1: asks for parameter 0x38 (13, then 14) and gets its own reply.
TEST_F(WineProgram, NorvikCalibratesAsInCesim) {
  const fs::path folder = work("calibration");
  const std::string scenario =
      kNorvikStarted +
      "shot 04_norvik.png\nclick 9 points Linearization\n"
      "wait-for Calibration\nwait 300\nshot 05_calibration_first_target.png\n"
      "ioctl UTP1: 13 010601475033380D 1\nioctl UTP1: 14 - 12\n"
      "calibrate\nshot 06_calibration_done.png\nclick Save\n"
      "wait-gone Calibration\nwait 300\n";
  ASSERT_EQ(cesim(folder, scenario, "cesim.cesim"), 0) << readFile(folder / "cesim-err.txt");
  ASSERT_EQ(wine(folder, "\\Storage Card\\Setup\\Norvik.exe", scenario), 0)
      << readFile(folder / "wine-out.txt.err");

  const std::vector<std::string> expected = tableWrites(readFile(folder / "cesim-trace.txt"));
  const std::string hostTrace = readFile(folder / "host-trace.txt");
  const std::vector<std::string> got = tableWrites(hostTrace);
  std::ofstream table(folder / "calibration-values.txt");
  table << "parameter  cesim  wine\n";
  for (size_t i = 0; i < std::max(expected.size(), got.size()); ++i)
    table << (i < expected.size() ? expected[i].substr(0, 2) : "--") << "         "
          << (i < expected.size() ? expected[i].substr(3) : "----") << "   "
          << (i < got.size() ? got[i].substr(3) : "----") << "\n";
  ASSERT_EQ(expected.size(), 50u);
  EXPECT_EQ(got, expected) << "side by side in " << folder / "calibration-values.txt";
  // The other client's exchange, as in cesim.
  std::vector<std::string> asked, answered;
  for (const std::string& line : comparedLines(readFile(folder / "cesim-trace.txt")))
    if (line.rfind("ioctl", 0) == 0) asked.push_back(line);
  for (const std::string& line : comparedLines(hostTrace))
    if (line.rfind("ioctl", 0) == 0) answered.push_back(line);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_NE(asked[1].find("bytes=6 out=01303030310D"), std::string::npos) << asked[1];
  EXPECT_EQ(answered, asked);
  // Save: "PL" after the table.
  const size_t lastWrite = hostTrace.rfind("data=01 0A 01 53 50 33 31");
  ASSERT_NE(lastWrite, std::string::npos);
  EXPECT_NE(hostTrace.find("data=01 04 01 50 4C 0D", lastWrite), std::string::npos);
  for (const char* shot : {"04_norvik", "05_calibration_first_target", "06_calibration_done"})
    EXPECT_TRUE(fs::exists(folder / "wine" / (std::string(shot) + ".bmp"))) << shot;
}

// The controller unplugged while two clients are inside the driver's command channel: the
// scenario's client has sent "GP" for 0x38 (code 13) and owns the channel until its read, and
// Norvik's calibration read (code 14, every 20 ms) waits for its turn. The unplug lets the
// waiting read fail, the detach goes on, and the scenario's read finds no device. After the
// replug a new instance answers a whole exchange, and Norvik's handle, opened on the first
// device, reaches it no more: its calls, and the "R" of the Esc that ends the run, fail without
// a transfer. Line for line as in cesim, but for the person's clicks and with each run of
// Norvik's empty reads as one (trace_comparison.h).
TEST_F(WineProgram, UnplugWhileNorvikWaitsForTheChannel) {
  const fs::path folder = work("unplug-mid-exchange");
  const std::string scenario =
      kNorvikStarted +
      "click 9 points Linearization\nwait-for Calibration\nwait 300\n"
      "ioctl UTP1: 13 010601475033380D 1\nwait 100\nunplug\nwait 200\nioctl UTP1: 14 - 12\n"
      "plug 7643 1\nwait 500\nioctl UTP1: 13 010601475033380D 1\nioctl UTP1: 14 - 12\n"
      "key Esc\nwait-gone Calibration\nwait 300\n";
  ASSERT_EQ(cesim(folder, scenario, "cesim.cesim"), 0) << readFile(folder / "cesim-err.txt");
  ASSERT_EQ(wine(folder, "\\Storage Card\\Setup\\Norvik.exe", scenario), 0)
      << readFile(folder / "wine-out.txt.err");
  const std::vector<std::string> expected =
      withEmptyReadRunsAsOne(comparedLines(withoutClicks(readFile(folder / "cesim-trace.txt"))));
  const std::vector<std::string> got =
      withEmptyReadRunsAsOne(comparedLines(readFile(folder / "host-trace.txt")));
  std::ofstream(folder / "counts.txt") << countsByKind(got) << "\n";
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(firstDifference(expected, got), "")
      << "cesim: " << countsByKind(expected) << "\nhost:  " << countsByKind(got);
  // The host's unplug after the scenario: nothing of the driver is left.
  EXPECT_EQ(unloadLine(readFile(folder / "host-trace.txt")),
            "stream devices active 0, driver threads running 0");
}

// The stroke Wine's Norvik drew lies where cesim's Norvik draws it: each red and each yellow
// pixel (the stroke and its start mark) around the drag in Wine's shot has that colour in
// cesim's screen too.
TEST_F(WineProgram, NorvikFreeDrawDrawsWhereThePenWent) {
  const fs::path folder = work("free-draw");
  const std::string stroke = kNorvikStarted +
                             "click Free Draw\nwait-for FreeDraw\nwait 200\npress 100 240\n"
                             "wait 100\ndrag 100 240 300 240 400\nwait 200\nrelease\nwait 100\n";
  ASSERT_EQ(wine(folder, "\\Storage Card\\Setup\\Norvik.exe", stroke + "shot 07_free_draw.png\n"),
            0)
      << readFile(folder / "wine-out.txt.err");
  ScreenShot shot;
  ASSERT_TRUE(readScreenShot(folder / "wine" / "07_free_draw.bmp", shot));
  std::string expectations;
  int red = 0;
  // Level, as the two systems' lines may step differently on a slant, and between the grid's
  // lines, so that it shows in both shots.
  for (int y = 225; y <= 255; ++y) {
    for (int x = 90; x <= 320; ++x) {
      const uint32_t colour = shot.at(x, y);
      if (colour != 0xFF0000 && colour != 0xFFFF00) continue;
      if (colour == 0xFF0000) ++red;
      expectations += "expect pixel " + std::to_string(x) + " " + std::to_string(y) +
                      (colour == 0xFF0000 ? " FF0000\n" : " FFFF00\n");
    }
  }
  EXPECT_GE(red, 150) << "Wine's Norvik drew no stroke along the drag";
  EXPECT_EQ(cesim(folder, stroke + "shot 07_free_draw.png\n" + expectations, "cesim.cesim"), 0)
      << readFile(folder / "cesim-err.txt");
}

TEST_F(WineProgram, OrdaneInstallWritesTheKeysItWritesInCesim) {
  const fs::path folder = work("install");
  const std::string scenario =
      "run \"\\Storage Card\\Setup\\Ordane.exe\"\nwait-for Ordane\nclick Install\nwait 500\n"
      "shot 03_ordane_installed.png\nclick OK\nwait 200\n";
  fs::create_directories(folder / "state");
  ASSERT_EQ(cesim(folder, scenario, "cesim.cesim", {"--state", (folder / "state").string()}), 0)
      << readFile(folder / "cesim-err.txt");
  ASSERT_EQ(wine(folder, "\\Storage Card\\Setup\\Ordane.exe", scenario), 0)
      << readFile(folder / "wine-out.txt.err");
  const std::vector<std::string> expected =
      canonicalHive(readFile(folder / "state" / "registry.reg"));
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(canonicalHive(readFile(folder / "host-trace.txt.reg")), expected);
}

}  // namespace
}  // namespace toolchain_test
