#include "wine_run.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <sstream>

#include "cesim_process.h"

namespace toolchain_test {
namespace {

using ce::cesim::test::readFile;
using ce::cesim::test::spawn;
using ce::cesim::test::waitFor;
using ce::cesim::test::waitForText;

fs::path gDir;
int gXvfb = -1;
bool gPrefixMade = false;
std::map<std::string, std::string> gEnvironment;
// The same environment for the signal handler, which may only fork and exec.
std::vector<std::string> gEnvironmentText;
std::vector<char*> gEnvironmentPointers;

int startWine(const std::vector<std::string>& command) {
  static int count = 0;
  std::string log = (gDir / ("wine-" + std::to_string(++count))).string();
  return spawn("/usr/bin/env", command, log + ".out", log + ".err", gEnvironment);
}

void endChildren() {
  if (!gEnvironment.empty()) waitFor(startWine({"wineserver", "-k"}), 30);
  if (gXvfb > 0) {
    kill(gXvfb, SIGTERM);
    waitFor(gXvfb, 10);
    gXvfb = -1;
  }
}

// A run ended by ctest's time-out, by a person or by a crash leaves no X server or Wine
// behind. Only what a signal handler may call: kill, fork, exec, waitpid.
void endOnSignal(int signal) {
  if (gXvfb > 0) kill(gXvfb, SIGTERM);
  if (!gEnvironmentPointers.empty()) {
    const pid_t child = fork();
    if (child == 0) {
      char program[] = "wineserver";
      char option[] = "-k";
      char* args[] = {program, option, nullptr};
      execvpe(program, args, gEnvironmentPointers.data());
      _exit(127);
    }
    if (child > 0) waitpid(child, nullptr, 0);
  }
  ::signal(signal, SIG_DFL);
  raise(signal);
}

void keepEnvironmentForSignals() {
  for (const char* name : {"PATH", "HOME"})
    if (const char* value = getenv(name))
      gEnvironmentText.push_back(std::string(name) + "=" + value);
  for (const auto& [name, value] : gEnvironment) gEnvironmentText.push_back(name + "=" + value);
  for (std::string& text : gEnvironmentText) gEnvironmentPointers.push_back(text.data());
  gEnvironmentPointers.push_back(nullptr);
}

class WineRun : public testing::Environment {
 public:
  void SetUp() override {
    gDir = fs::path(CE_WINE_DIR) / "run";
    fs::remove_all(gDir);
    fs::create_directories(gDir / "fb");
    for (int stop : {SIGTERM, SIGINT, SIGHUP, SIGABRT, SIGSEGV}) signal(stop, endOnSignal);
    gXvfb = spawn("/bin/sh",
                  {"-c", "exec Xvfb -displayfd 1 -screen 0 800x600x24 -nolisten tcp -fbdir \"$0\"",
                   (gDir / "fb").string()},
                  gDir / "xvfb.txt", gDir / "xvfb-err.txt");
    if (!waitForText(gDir / "xvfb.txt", "\n", 30)) return;
    std::string number = readFile(gDir / "xvfb.txt");
    gEnvironment = {{"DISPLAY", ":" + number.substr(0, number.find('\n'))},
                    {"WINEPREFIX", (gDir / "prefix").string()},
                    {"WINEARCH", "win32"},
                    {"WINEDEBUG", "-all"},
                    // No Mono or Gecko installer dialogs on a new prefix.
                    {"WINEDLLOVERRIDES", "mscoree,mshtml="}};
    keepEnvironmentForSignals();
    gPrefixMade = waitFor(startWine({"wineboot", "-i"}), 120) == 0;
  }

  void TearDown() override {
    endChildren();
    if (!testing::UnitTest::GetInstance()->Failed()) fs::remove_all(gDir / "prefix");
  }
};

const testing::Environment* const kWineRun = testing::AddGlobalTestEnvironment(new WineRun);

}  // namespace

void Wine::SetUp() {
  ASSERT_FALSE(gEnvironment.empty()) << "Xvfb did not start: " << readFile(gDir / "xvfb-err.txt");
  ASSERT_TRUE(gPrefixMade) << "wineboot could not make the prefix " << (gDir / "prefix");
}

int Wine::run(const std::vector<std::string>& command, double seconds) {
  return waitFor(start(command), seconds);
}

int Wine::start(const std::vector<std::string>& command) {
  return startWine(command);
}

int Wine::runTo(const std::vector<std::string>& command, const fs::path& out, double seconds) {
  return waitFor(spawn("/usr/bin/env", command, out, out.string() + ".err", gEnvironment), seconds);
}

std::string Wine::windows(const fs::path& path) {
  std::string name = "Z:" + fs::absolute(path).string();
  for (char& c : name)
    if (c == '/') c = '\\';
  return name;
}

std::string Wine::probe(const std::vector<std::string>& args, const std::string& out,
                        int expectedStatus) {
  std::vector<std::string> command{"wine", kProbe.string()};
  command.insert(command.end(), args.begin(), args.end());
  command.push_back(windows(gDir / out));
  if (args[0] == "template") command.push_back(windows(gDir / (out + ".bmp")));  // its shot
  EXPECT_EQ(run(command, 60), expectedStatus) << "dialog_probe " << args[0] << " " << args[1];
  return readFile(gDir / out);
}

const fs::path& Wine::dir() {
  return gDir;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

}  // namespace toolchain_test
