// The PE driver under Wine, in the host that plays CE for it (tests/pe_host), against cesim
// running the ELF driver: the same scenario's inputs, and line for line the same control
// transfers, pointer events, debug lines and control-code outcomes (trace_comparison.h). Each
// build of the driver, and the driver's edge cases. Each run's two traces, and the host's
// log, stay in the run's folder under pe-host/<case>.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "cesim_process.h"
#include "trace_comparison.h"
#include "wine_run.h"

namespace toolchain_test {
namespace {

using ce::cesim::test::readFile;
using ce::cesim::test::spawn;
using ce::cesim::test::waitFor;

const fs::path kHost = CE_PE_DIR "/pe_host/pe_host.exe";

enum class Build { tavrin1, tavrin2, x86 };

struct Identity {
  const char* ids;  // in the key's name
  const char* plug;
  const char* device;
};

Identity identity(Build build) {
  return build == Build::tavrin2 ? Identity{"7165_5480", "plug 7165 5480", "UTP2:"}
                                 : Identity{"7643_1", "plug 7643 1", "UTP1:"};
}

// The client key as the installer writes it, for the build's device identity.
std::string driverKeys(Build build) {
  const Identity id = identity(build);
  const std::string key = std::string("reg HKEY_LOCAL_MACHINE\\Drivers\\USB\\LoadClients\\") +
                          id.ids + "\\Default\\Default\\UTPSTRM ";
  const std::string dll = build == Build::tavrin2 ? "\\Storage Card\\Setup\\2\\TAVRIN2.dll"
                                                  : "\\Storage Card\\Setup\\1\\TAVRIN1.dll";
  return key + "DLL \"" + dll + "\"\n" + key + "Prefix \"UTP\"\n" + key +
         "Index dword:" + (build == Build::tavrin2 ? "2" : "1") + "\n" + key +
         "Rotation dword:0\n" + key + "ReportMode dword:0\n" + key + "HIDMode dword:2\n" + key +
         "EnableRight dword:1\n";
}

// The image each side runs: the x86 copy of 7643/1 in place of TAVRIN1.dll.
fs::path image(Build build, bool pe, const fs::path& work) {
  const fs::path built = pe ? fs::path(CE_PE_DIR) / "image" : fs::path(CE_IMAGE_DIR);
  if (build != Build::x86) return built;
  const fs::path own = work / (pe ? "pe-image" : "cesim-image");
  fs::create_directories(own / "Storage Card" / "Setup" / "1");
  fs::copy_file(fs::path(pe ? CE_PE_DIR : CE_BUILD_DIR) / "driver/x86_7643_1/TAVRIN1.dll",
                own / "Storage Card/Setup/1/TAVRIN1.dll", fs::copy_options::overwrite_existing);
  return own;
}

struct Case {
  const char* name;
  Build build;
  const char* faults;  // after the plug line's IDs
  const char* lines;   // after the plug; "UTP:" stands for the build's device
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

class PeHost : public Wine, public testing::WithParamInterface<Case> {};

TEST_P(PeHost, DriverDoesWhatItDoesInCesim) {
  const Case& c = GetParam();
  const fs::path work = dir() / "pe-host" / c.name;
  fs::create_directories(work);
  const Identity id = identity(c.build);
  const std::string scenario = driverKeys(c.build) + id.plug + c.faults + "\n" +
                               replaced(replaced(c.lines, "UTP:", id.device), "replug\n",
                                        id.plug + std::string(c.faults) + "\n");
  std::ofstream(work / "scenario.cesim") << scenario;

  const int cesim = spawn(CESIM_PATH,
                          {"--image", image(c.build, false, work).string(), "--trace",
                           (work / "cesim-trace.txt").string(), (work / "scenario.cesim").string()},
                          work / "cesim-out.txt", work / "cesim-err.txt");
  ASSERT_EQ(waitFor(cesim, 120), 0) << readFile(work / "cesim-err.txt");

  const int host = start({"wine", kHost.string(), "play", windows(image(c.build, true, work)),
                          windows(work / "scenario.cesim"), windows(work / "host-trace.txt")});
  ASSERT_EQ(waitFor(host, 120), 0) << "pe_host failed; its trace: " << work / "host-trace.txt";

  const std::vector<std::string> expected = comparedLines(readFile(work / "cesim-trace.txt"));
  const std::vector<std::string> got = comparedLines(readFile(work / "host-trace.txt"));
  std::ofstream(work / "counts.txt") << countsByKind(got) << "\n";
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(firstDifference(expected, got), "")
      << "cesim: " << countsByKind(expected) << "\nhost:  " << countsByKind(got);
  // The host's own unplug after the scenario: the detach, then the unload left nothing.
  EXPECT_EQ(unloadLine(readFile(work / "host-trace.txt")),
            "stream devices active 0, driver threads running 0, threads left beyond the host's "
            "own 0");
}

// Every control code, with too little room and with enough; the command channel by 13 and 14.
const char kControlCodes[] =
    "wait 100\n"
    "ioctl UTP: 1 - 4\nioctl UTP: 2 - 4\nioctl UTP: 3 02 1\nioctl UTP: 3 - 1\nioctl UTP: 3 01 0\n"
    "ioctl UTP: 4 01 1\nioctl UTP: 5 - 1\nioctl UTP: 6 - 1\nioctl UTP: 7 - 1\nioctl UTP: 7 - 0\n"
    "ioctl UTP: 8 - 1\nioctl UTP: 9 - 1\nioctl UTP: 10 - 1\nioctl UTP: 11 - 1\n"
    "ioctl UTP: 12 - 1\nioctl UTP: 13 010601475033380D 1\n"
    "ioctl UTP: 13 01060147503338 1\nioctl UTP: 14 - 12\nioctl UTP: 14 - 0\n"
    "ioctl UTP: 15 - 4\nioctl UTP: 15 - 3\nioctl UTP: 16 - 1\nioctl UTP: 17 05 1\n"
    "ioctl UTP: 17 01 1\nioctl UTP: 18 - 9\nioctl UTP: 18 - 8\nioctl UTP: 19 0003 0\n"
    "ioctl UTP: 19 0009 0\nioctl UTP: 20 - 1\nioctl UTP: 21 - 1\nioctl UTP: 22 - 1\n"
    "ioctl UTP: 23 - 1\nioctl UTP: 24 - 1\nioctl UTP: 25 - 1\nioctl UTP: 26 - 1\n"
    "ioctl UTP: 7 - 1\nioctl UTP: 10 - 1\nioctl UTP: 25 - 1\nunplug\nioctl UTP: 7 - 1\n";

// Touches short and long, at the corners, a press held and moved, and a replug.
const char kTouches[] =
    "wait 100\ntouch 320 240\ntouch 0 0 50\ntouch 639 479 200\npress 100 100\nwait 50\n"
    "move 200 150\nwait 50\nrelease\nunplug\nwait 200\nplug 7643 1\nwait 100\ntouch 10 470\n";

// A stroke: the pen rests, is dragged and lifted, and pressed again after.
const char kStroke[] =
    "wait 100\npress 100 300\nwait 100\ndrag 100 300 300 300 400\nwait 200\nrelease\n"
    "drag 50 50 60 400 100\nunplug\n";

const char kTouchAndAsk[] = "wait 100\ntouch 320 240\nioctl UTP: 7 - 1\nunplug\n";

// The controller goes while an exchange is live: the client has sent "GP" for 0x38 (code 13),
// so the channel is its own until it reads the reply, and the report pump waits on its
// transfer. Its read after the unplug finds no device; after the replug ("replug" stands for
// the case's plug line) a new instance serves a read without a command, then a whole exchange.
const char kUnplugMidExchange[] =
    "wait 100\nioctl UTP: 13 010601475033380D 1\nunplug\nioctl UTP: 14 - 12\nwait 200\n"
    "replug\nwait 100\nioctl UTP: 14 - 12\nioctl UTP: 13 010601475033380D 1\n"
    "ioctl UTP: 14 - 12\nunplug\n";

INSTANTIATE_TEST_SUITE_P(Builds, PeHost,
                         testing::Values(Case{"tavrin1_codes", Build::tavrin1, "", kControlCodes},
                                         Case{"tavrin1_touches", Build::tavrin1, "", kTouches},
                                         Case{"tavrin1_strokes", Build::tavrin1, "", kStroke},
                                         Case{"tavrin2_codes", Build::tavrin2, "", kControlCodes},
                                         Case{"tavrin2_touches", Build::tavrin2, "", kTouchAndAsk},
                                         Case{"x86_codes", Build::x86, "", kControlCodes},
                                         Case{"x86_touches", Build::x86, "", kTouches}),
                         [](const testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

INSTANTIATE_TEST_SUITE_P(
    EdgeCases, PeHost,
    testing::Values(Case{"no_endpoints", Build::tavrin1, " no-endpoints", kTouchAndAsk},
                    Case{"alt_setting", Build::tavrin1, " alt-setting", kTouchAndAsk},
                    Case{"bulk_endpoint", Build::tavrin1, " bulk-endpoint", kTouchAndAsk},
                    Case{"no_transfer", Build::tavrin1, " no-transfer", kTouchAndAsk},
                    Case{"no_ack", Build::tavrin1, " no-ack", kControlCodes},
                    Case{"no_cr_ack", Build::tavrin1, " no-cr-ack", kControlCodes},
                    Case{"flaky_ack", Build::tavrin1, " flaky-ack=50", kControlCodes},
                    Case{"short_report", Build::tavrin1, " report-len=5", kTouchAndAsk},
                    Case{"long_report", Build::tavrin1, " report-len=8", kTouchAndAsk},
                    Case{"other_report_id", Build::tavrin1, " report-id=3", kTouchAndAsk},
                    Case{"wrong_report_id", Build::tavrin1, " report-id=9", kTouchAndAsk},
                    Case{"small_packets", Build::tavrin1, " max-packet=4", kTouchAndAsk},
                    Case{"unplug_mid_exchange", Build::tavrin1, "", kUnplugMidExchange}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The names of ce_differences.txt's [behaviour] section.
std::set<std::string> listedBehaviours() {
  std::ifstream in(CE_DIFFERENCES);
  std::set<std::string> names;
  bool inSection = false;
  for (std::string line; std::getline(in, line);) {
    if (line == "[behaviour]")
      inSection = true;
    else if (inSection && !line.empty() && line[0] != '#')
      names.insert(line);
  }
  return names;
}

// Each CE difference the host gives the driver is one on this desktop: the host's side
// behaves as CE, the desktop's does not; and each is listed with its reason.
TEST_F(Wine, EveryListedCeDifferenceIsOneOnTheDesktop) {
  const fs::path out = dir() / "desktop-differences.txt";
  const int status = runTo({"wine", kHost.string(), "desktop-differences"}, out, 60);
  std::set<std::string> named;
  for (const std::string& line : lines(readFile(out))) named.insert(line.substr(0, line.find(':')));
  EXPECT_EQ(named, listedBehaviours()) << readFile(out);
  EXPECT_EQ(status, 0) << "a difference did not show:\n" << readFile(out);
}

}  // namespace
}  // namespace toolchain_test
