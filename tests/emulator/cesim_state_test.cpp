// cesim's registry lines and state folder at their limits: keys the registry refuses, and
// state files that are not files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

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
  Result refused = scenario(second, {"--state", state, "--trace", path("second.txt").string(),
                                     "--out", path("second-out").string()});
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.err, "cesim: the state folder " + state + " is in use by process " +
                             std::to_string(holder) + " (" + CESIM_PATH + " --console --state " +
                             state + " --trace " + path("first.txt").string() +
                             "); one cesim at a time can use a state folder\n");
  EXPECT_FALSE(std::filesystem::exists(path("second.txt"))) << "the refused run wrote its trace";
  EXPECT_FALSE(std::filesystem::exists(path("second-out"))) << "the refused run made --out";

  close(input);
  EXPECT_EQ(waitFor(holder, 60), 0) << readFile(path("err1.txt"));
  EXPECT_EQ(readFile(std::filesystem::path(state) / "registry.reg").find("Second"),
            std::string::npos);
  Result after = scenario(second, {"--state", state});
  EXPECT_EQ(after.status, 0) << after.err;
  EXPECT_NE(readFile(std::filesystem::path(state) / "registry.reg").find("Second"),
            std::string::npos);
}

// A state folder that has been used: its hive and the controller's flash.
void makeUsedState(const std::filesystem::path& state) {
  std::filesystem::create_directories(state);
  std::ofstream(state / "registry.reg")
      << "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\Software\\Kept]\n";
  std::ofstream(state / "flash-7643_1.txt") << "00 0001\n";
}

// --record keeps the state folder as the session found it beside the recording, under a
// name that is not there yet: it never removes a folder it did not make.
TEST_F(CesimState, ARecordingsCopyOfTheStateFolderNeverReplacesAFolder) {
  std::filesystem::create_directories(path("notes.cesim.state"));
  write("notes.cesim.state/thesis.txt", "three years of work");
  makeUsedState(path("x.cesim.state"));
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"--console", "--state", "x.cesim.state", "--record", "notes.cesim"},
       "cesim: --record keeps the state folder as the session finds it in notes.cesim.state, "
       "which is there already (an earlier recording's?); move it away or record to another "
       "file"},
      {{"--console", "--state", "x.cesim.state", "--record", "x.cesim"},
       "cesim: --record keeps the state folder as the session finds it in x.cesim.state, which "
       "is there already (an earlier recording's?); move it away or record to another file"},
      {{"--console", "--state", "x.cesim.state", "--record", "x.cesim.state/r.cesim"},
       "cesim: --record x.cesim.state/r.cesim lies in the state folder (--state x.cesim.state), "
       "whose files the run writes; give it a place outside"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    Result run = cesim(c.args, 60, "exec < /dev/null;");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, c.message + "\n");
    EXPECT_EQ(readFile(path("notes.cesim.state/thesis.txt")), "three years of work");
    EXPECT_EQ(readFile(path("x.cesim.state/flash-7643_1.txt")), "00 0001\n");
    EXPECT_NE(readFile(path("x.cesim.state/registry.reg")).find("Kept"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(path("x.cesim.state/r.cesim.state")));
  }

  // A state folder that is not there yet is made empty, and there is nothing to keep.
  Result fresh =
      cesim({"--console", "--state", "new", "--record", "notes.cesim"}, 60, "exec < /dev/null;");
  EXPECT_EQ(fresh.status, 0) << fresh.err;
  EXPECT_EQ(readFile(path("notes.cesim.state/thesis.txt")), "three years of work");

  // The copy under a new name: the folder as it was, without the lock, nothing beside it.
  Result kept = cesim({"--console", "--state", "x.cesim.state", "--record", "y.cesim"}, 60,
                      "exec < /dev/null;");
  EXPECT_EQ(kept.status, 0) << kept.err;
  EXPECT_EQ(readFile(path("y.cesim.state/flash-7643_1.txt")), "00 0001\n");
  EXPECT_FALSE(std::filesystem::exists(path("y.cesim.state/cesim.lock")));
  for (const auto& entry : std::filesystem::directory_iterator(dir_))
    EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
}

// The lock is opened without following a link, and refused when it is another file's name:
// the pid a run writes into it would land in that file.
TEST_F(CesimState, ALockFileThatIsALinkIsRefusedAndItsTargetKept) {
  write("target", "precious");
  struct Case {
    const char* state;
    void (*make)(const std::filesystem::path& target, const std::filesystem::path& lock);
    std::string why;
  };
  const Case cases[] = {
      {"soft",
       [](const std::filesystem::path& t, const std::filesystem::path& l) {
         std::filesystem::create_symlink(t, l);
       },
       "soft/cesim.lock: it is a symbolic link, not a lock file of its own"},
      {"hard",
       [](const std::filesystem::path& t, const std::filesystem::path& l) {
         std::filesystem::create_hard_link(t, l);
       },
       "hard/cesim.lock is a hard link of another file, not a lock file of its own; remove it"},
  };
  write("s.cesim", "print ran\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    std::filesystem::create_directory(path(c.state));
    c.make(path("target"), path(c.state) / "cesim.lock");
    Result run = cesim({"--state", c.state, "s.cesim"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "cesim: cannot lock the state folder: " + c.why + "\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(readFile(path("target")), "precious");
  }
}

}  // namespace
}  // namespace ce::cesim::test
