/*
 * Runs programs as child processes for the tests, limits their time on the host's clock and
 * collects their exit status and output. CesimTest::cesim() ties the steps together: spawn() sends
 * the output to two files in the test's folder, waitFor() polls for the end and kills a child that
 * overruns, and readFile() then loads both files into a Result. A pid from spawn() has to be
 * passed to waitFor() once, which also reaps the child.
 */
#include "cesim_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace ce::cesim::test {

int spawn(const std::string& program, const std::vector<std::string>& args,
          const std::filesystem::path& out, const std::filesystem::path& err,
          const std::map<std::string, std::string>& environment, int* input) {
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), args.begin(), args.end());
  int pipeEnds[2] = {-1, -1};
  // Made before the fork so that both processes hold it. A failure here or in fork() comes back as
  // -1, which waitFor() reports as a test failure.
  if (input && pipe(pipeEnds) != 0) return -1;
  pid_t pid = fork();
  if (pid != 0) {
    if (input) {
      close(pipeEnds[0]);
      *input = pipeEnds[1];
    }
    return pid;
  }
  int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  int in = input ? pipeEnds[0] : open("/dev/null", O_RDONLY);
  // Without this the child would hold a write end of its own standard input and never see its end,
  // even after the parent closed the other.
  if (input) close(pipeEnds[1]);
  dup2(o, 1);
  dup2(e, 2);
  dup2(in, 0);
  for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
  std::vector<char*> raw;
  for (std::string& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);
  execv(program.c_str(), raw.data());
  // Reached only if execv failed. _exit skips the exit handlers and buffered output copied from
  // the test process.
  _exit(127);
}

namespace {

// The arguments a process was started with, separated by spaces.
std::string commandLineOf(int pid) {
  std::string words = readFile("/proc/" + std::to_string(pid) + "/cmdline");
  while (!words.empty() && words.back() == '\0') words.pop_back();
  for (char& c : words) {
    if (c == '\0') c = ' ';
  }
  return words.empty() ? "command unknown" : words;
}

}  // namespace

int waitFor(int pid, double seconds) {
  // Never a process group, nor every process: kill(0) and kill(-1) would take the suite.
  if (pid <= 0) {
    ADD_FAILURE() << "no child to wait for (" << pid << ")";
    return -1;
  }
  int status = 0;
  if (pollUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, seconds))
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // Named before it goes: its command line is gone with it.
  const std::string what = commandLineOf(pid);
  kill(pid, SIGKILL);
  // Blocks until the killed child is reaped, so no zombie is left.
  waitpid(pid, &status, 0);
  std::ostringstream limit;  // 0.2, not gtest's 0.20000000000000001
  limit << seconds;
  ADD_FAILURE() << "killed process " << pid << " (" << what << ") after " << limit.str()
                << " s without an end";
  return -1;
}

bool pollUntil(const std::function<bool()>& done, double seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

bool waitForText(const std::filesystem::path& file, const std::string& text, double seconds) {
  return pollUntil([&] { return readFile(file).find(text) != std::string::npos; }, seconds);
}

// A file that cannot be opened reads as empty, so waitForText() can start before the file exists.
std::string readFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void CesimTest::SetUp() {
  // mkdtemp replaces the X's in place, so afterwards the string holds the real folder name.
  std::string pattern = (std::filesystem::temp_directory_path() / "cesim-test-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  dir_ = pattern;
}

void CesimTest::TearDown() {
  std::error_code ec;
  // A failed test keeps its folder, with the output and traces in it.
  if (!HasFailure()) std::filesystem::remove_all(dir_, ec);
}

std::filesystem::path CesimTest::write(const std::string& name, const std::string& text) {
  std::ofstream(dir_ / name, std::ios::binary) << text;
  return dir_ / name;
}

Result CesimTest::cesim(const std::vector<std::string>& args, double seconds,
                        const std::string& shellSetup) {
  Result run;
  // The child runs in the test's folder, so relative paths (shot) land there.
  std::vector<std::string> shell{"-c", "cd \"$0\" && " + shellSetup + " exec \"$@\"", dir_.string(),
                                 CESIM_PATH};
  shell.insert(shell.end(), args.begin(), args.end());
  // Because the shell ends in exec, cesim takes over its pid, and a kill on timeout hits cesim
  // itself.
  int pid = spawn("/bin/sh", shell, dir_ / "stdout.txt", dir_ / "stderr.txt");
  run.status = waitFor(pid, seconds);
  run.out = readFile(dir_ / "stdout.txt");
  run.err = readFile(dir_ / "stderr.txt");
  return run;
}

Result CesimTest::scenario(const std::string& text, std::vector<std::string> args,
                           const std::string& name) {
  args.push_back(write(name, text).string());
  return cesim(args);
}

}  // namespace ce::cesim::test
