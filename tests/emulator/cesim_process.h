// Runs build/cesim as a child process with a time limit, in a temporary folder per test.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace ce::cesim::test {

struct Result {
  int status = -1;  // the exit status; -1 when cesim died or was killed
  std::string out;
  std::string err;
};

// Starts `program` with `args`; returns its pid. Standard output and error go to files;
// standard input is empty, or, given `input`, the read end of a pipe whose write end
// `*input` receives.
int spawn(const std::string& program, const std::vector<std::string>& args,
          const std::filesystem::path& out, const std::filesystem::path& err,
          const std::map<std::string, std::string>& environment = {}, int* input = nullptr);
// Polls (host time, bounded: the child runs on its own) until `done` holds.
bool pollUntil(const std::function<bool()>& done, double seconds);
// Polls a file until it contains `text`.
bool waitForText(const std::filesystem::path& file, const std::string& text, double seconds);
// Waits at most `seconds` (killing the child after that); the exit status or -1.
int waitFor(int pid, double seconds);

std::string readFile(const std::filesystem::path& file);

inline const std::string kKey =
    "HKEY_LOCAL_MACHINE\\Drivers\\USB\\LoadClients\\7643_1\\Default\\Default\\UTPSTRM";
// The client key as the installer writes it for 7643/1.
inline const std::string kDriverKeys =
    "reg " + kKey + " DLL \"\\Storage Card\\Setup\\1\\TAVRIN1.dll\"\n" + "reg " + kKey +
    " Prefix \"UTP\"\n" + "reg " + kKey + " Index dword:1\n" + "reg " + kKey +
    " Rotation dword:0\n" + "reg " + kKey + " ReportMode dword:0\n" + "reg " + kKey +
    " HIDMode dword:2\n" + "reg " + kKey + " EnableRight dword:1\n";

class CesimTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A file in the test's folder.
  std::filesystem::path write(const std::string& name, const std::string& text);
  std::filesystem::path path(const std::string& name) const { return dir_ / name; }
  // cesim with these arguments, run in the test's folder; `shellSetup` is shell text run
  // just before it starts, such as "ulimit -f 8;" or "exec < in.cesim;".
  Result cesim(const std::vector<std::string>& args, double seconds = 120,
               const std::string& shellSetup = "");
  // cesim on a scenario text written to `name`, with fast device time.
  Result scenario(const std::string& text, std::vector<std::string> args = {},
                  const std::string& name = "s.cesim");

  std::filesystem::path dir_;
};

}  // namespace ce::cesim::test
