// cesim's registry lines and state folder at their limits: keys the registry refuses, and
// state files that are not files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "cesim_process.h"

namespace ce::cesim::test {
namespace {

using CesimState = CesimTest;

std::string deepKey(size_t levels) {
  std::string path = "HKLM";
  for (size_t i = 0; i < levels; ++i) path += "\\k";
  return path;
}

// A key beyond the registry's limits is a bad line: nothing of it reaches the hive.
TEST_F(CesimState, ARegistryKeyBeyondTheLimitsIsABadLine) {
  struct Case {
    std::string key;
    std::string message;
  };
  const Case cases[] = {
      {deepKey(513), "reg: the key is 513 levels deep; at most 512 are allowed"},
      {"HKLM\\Software\\" + std::string(256, 'n'),
       "reg: the key name at level 2 is 256 characters long; at most 255 are allowed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const std::string state = path("state-" + std::to_string(&c - cases)).string();
    Result run =
        scenario("reg HKLM\\Software\\Kept Value dword:1\nreg " + c.key + " Value dword:1\n",
                 {"--state", state});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, path("s.cesim").string() + ":2: " + c.message + "\n");
    const std::string hive = readFile(std::filesystem::path(state) / "registry.reg");
    EXPECT_NE(hive.find("[HKEY_LOCAL_MACHINE\\Software\\Kept]"), std::string::npos) << hive;
    EXPECT_EQ(hive.find("\\k"), std::string::npos);
    EXPECT_EQ(hive.find("nnn"), std::string::npos);
  }
}

// A folder where the hive or the controller's flash should be is refused by name, and left.
TEST_F(CesimState, AFolderInPlaceOfTheHiveIsRefused) {
  const std::filesystem::path hive = path("state") / "registry.reg";
  std::filesystem::create_directories(hive);
  Result run = scenario("wait 1\n", {"--state", path("state").string()});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, hive.string() + ": is a folder, not a registry file\n");
  EXPECT_TRUE(std::filesystem::is_directory(hive));
}

TEST_F(CesimState, AFolderInPlaceOfTheFlashRefusesTheController) {
  const std::filesystem::path flash = path("state") / "flash-7643_1.txt";
  std::filesystem::create_directories(flash);
  Result run = scenario("plug 7643 1\n", {"--state", path("state").string()});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, path("s.cesim").string() + ":1: " + flash.string() +
                         ": is a folder, not a flash file\n");
  EXPECT_TRUE(std::filesystem::is_directory(flash));
}

// One cesim at a time on a state folder: a second is refused before it writes anything,
// naming the process that holds the folder; once that one ends, the folder is free again.
TEST_F(CesimState, ASecondCesimOnOneStateFolderIsRefusedWithTheHolder) {
  const std::string state = path("state").string();
  int input = -1;
  const std::vector<std::string> first{"--console", "--state", state, "--trace",
                                       path("first.txt").string()};
  const int holder = spawn(CESIM_PATH, first, path("out1.txt"), path("err1.txt"), {}, &input);
  ASSERT_GT(holder, 0);
  // The trace is opened once the folder is held.
  ASSERT_TRUE(waitForText(path("first.txt"), "\t", 60)) << readFile(path("err1.txt"));

  const std::string second = "reg HKLM\\Software\\Second Value dword:1\n";
  Result refused = scenario(second, {"--state", state, "--trace", path("second.txt").string()});
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.err, "cesim: the state folder " + state + " is in use by process " +
                             std::to_string(holder) + " (" + CESIM_PATH + " --console --state " +
                             state + " --trace " + path("first.txt").string() +
                             "); one cesim at a time can use a state folder\n");
  EXPECT_FALSE(std::filesystem::exists(path("second.txt"))) << "the refused run wrote its trace";

  close(input);
  EXPECT_EQ(waitFor(holder, 60), 0) << readFile(path("err1.txt"));
  EXPECT_EQ(readFile(std::filesystem::path(state) / "registry.reg").find("Second"),
            std::string::npos);
  Result after = scenario(second, {"--state", state});
  EXPECT_EQ(after.status, 0) << after.err;
  EXPECT_NE(readFile(std::filesystem::path(state) / "registry.reg").find("Second"),
            std::string::npos);
}

}  // namespace
}  // namespace ce::cesim::test
