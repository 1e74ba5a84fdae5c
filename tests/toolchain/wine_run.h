// The Wine run the PE checks share: one virtual X server (Xvfb -displayfd, so never a fixed
// display number) and one Wine prefix, both under the build folder, made once before the
// first check and ended after the last, or at once when the run is ended by a signal. A new
// prefix takes Wine seconds to make, and the checks run one after the other in this process,
// so none of them meets another's windows.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace toolchain_test {

namespace fs = std::filesystem;

inline const fs::path kSetup = CE_PE_SETUP_DIR;
inline const fs::path kProbe = CE_PE_DIR "/dialog_probe.exe";

class Wine : public testing::Test {
 protected:
  void SetUp() override;

  // A command of Wine's with the run's prefix and display: its exit status (killed after
  // `seconds`), or its pid.
  static int run(const std::vector<std::string>& command, double seconds);
  static int start(const std::vector<std::string>& command);
  // Its standard output to `out`, its errors beside it (".err").
  static int runTo(const std::vector<std::string>& command, const fs::path& out, double seconds);

  // The path as the Windows side names it (Wine's drive Z: is the root).
  static std::string windows(const fs::path& path);

  // dialog_probe.exe with `args` and its output file in the run's folder; that file's text.
  static std::string probe(const std::vector<std::string>& args, const std::string& out,
                           int expectedStatus = 0);

  // The run's folder: the last run's lists, tables and screenshots stay here.
  static const fs::path& dir();
};

std::vector<std::string> lines(const std::string& text);

}  // namespace toolchain_test
