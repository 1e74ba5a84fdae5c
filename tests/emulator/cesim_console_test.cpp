// --console: lines typed on standard input, each run at once on the running device, a bad
// one answered and the console going on, `quit` ending cesim with 0.
#include <signal.h>
#include <unistd.h>

#include "cesim_process.h"

namespace ce::cesim::test {
namespace {

// The accuracy lines of standard output.
std::string figures(const std::string& out) {
  std::string lines;
  for (size_t at = 0, end; at < out.size(); at = end + 1) {
    end = std::min(out.find('\n', at), out.size());
    const std::string line = out.substr(at, end - at);
    if (line.starts_with("accuracy ") || line.starts_with("affine reference "))
      lines += line + "\n";
  }
  return lines;
}

size_t countOf(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class CesimConsole : public CesimTest {
 protected:
  void start(const std::vector<std::string>& more = {}) {
    // Device time 20 times as fast as host time: a person's pace is of no matter here.
    std::vector<std::string> args{
        "--console", "--speed",           "20", "--trace", path("t.txt").string(),
        "--out",     path("out").string()};
    args.insert(args.end(), more.begin(), more.end());
    std::filesystem::create_directories(path("tmp"));
    pid_ = spawn(CESIM_PATH, args, path("out.txt"), path("err.txt"),
                 {{"TMPDIR", path("tmp").string()}}, &input_);
    ASSERT_GT(pid_, 0);
  }
  // Types a line and waits until the device has started it.
  void type(const std::string& line) {
    const std::string text = line + "\n";
    ASSERT_EQ(::write(input_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ++lines_;
    ASSERT_TRUE(waitForText(path("t.txt"), "console:" + std::to_string(lines_) + ": ", 120))
        << line << "\n"
        << readFile(path("err.txt"));
  }
  // Types a line the device never runs (bad, or a console word), and waits for its answer.
  void typeAnswered(const std::string& line, const std::filesystem::path& file,
                    const std::string& answer) {
    const std::string text = line + "\n";
    ASSERT_EQ(::write(input_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ++lines_;
    ASSERT_TRUE(waitForText(file, answer, 120)) << readFile(file);
  }
  // Each line of `text` in turn.
  void typeEach(const std::string& text) {
    for (size_t at = 0, end; at < text.size(); at = end + 1) {
      end = text.find('\n', at);
      type(text.substr(at, end - at));
    }
  }
  int quit() {
    const std::string text = "quit\n";
    EXPECT_EQ(::write(input_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(input_);
    return waitFor(pid_, 120);
  }

  int pid_ = 0;
  int input_ = -1;
  int lines_ = 0;
};

// The controller's saved parameters: "II VVVV" lines in hexadecimal.
std::string flashOf(const std::filesystem::path& state) {
  return readFile(state / "flash-7643_1.txt");
}

// A console session recorded, with a calibration, an unplug in the middle of the next one
// and an accuracy after the replug, replays to the same trace, capture and table.
TEST_F(CesimConsole, ARecordedSessionReplaysAsItWentLive) {
  std::filesystem::create_directories(path("live-state"));
  start({"--record", path("rec.cesim").string(), "--pcap", path("live.pcap").string(), "--state",
         path("live-state").string()});
  typeEach(kDriverKeys);
  typeEach(
      "plug 7643 1\n"
      "run \"\\Storage Card\\Setup\\Norvik.exe\"\n"
      "click 9 points Linearization\n"
      "wait-for Calibration\n"
      "calibrate\n"
      "click Save\n"
      "wait-gone Calibration\n"
      "click 9 points Linearization\n"
      "wait-for Calibration\n"
      "touch 31 456 300\n"
      "unplug\n"
      "wait 500\n"
      "key Esc\n"
      "wait-gone Calibration\n"
      "click Exit\n"
      "wait-gone Norvik\n"
      "plug 7643 1\n"
      "accuracy 5\n");
  ASSERT_TRUE(waitForText(path("out.txt"), "accuracy 5x5: mean ", 120))
      << readFile(path("err.txt"));
  EXPECT_EQ(quit(), 0) << readFile(path("err.txt"));
  const std::string recording = readFile(path("rec.cesim"));
  EXPECT_NE(recording.find(" console:17: touch 31 456 300\n"), std::string::npos) << recording;
  EXPECT_NE(recording.find(" console:18: unplug\n"), std::string::npos) << recording;

  std::filesystem::copy(path("rec.cesim.state"), path("r-state"),
                        std::filesystem::copy_options::recursive);
  Result replayed =
      cesim({"--trace", path("r.txt").string(), "--pcap", path("r.pcap").string(), "--state",
             path("r-state").string(), "--out", path("r").string(), path("rec.cesim").string()});
  ASSERT_EQ(replayed.status, 0) << replayed.err << recording;
  const std::string live = readFile(path("t.txt"));
  EXPECT_EQ(readFile(path("r.txt")), live);
  EXPECT_EQ(readFile(path("r.pcap")), readFile(path("live.pcap")));
  EXPECT_EQ(flashOf(path("r-state")), flashOf(path("live-state")));
  // The figures the person saw, and the replay's.
  EXPECT_EQ(figures(replayed.out), figures(readFile(path("out.txt"))));
  EXPECT_NE(figures(replayed.out).find("affine reference 5x5: mean "), std::string::npos);
  // The session was what it says: a table saved, the controller pulled out while the
  // second calibration ran, and plugged again for the accuracy.
  EXPECT_NE(live.find("data=01 04 01 50 4C 0D"), std::string::npos) << "Save sent PL";
  EXPECT_LT(live.find("console:18: unplug"), live.find("console:20: key Esc"));
  EXPECT_EQ(countOf(live, "\tusb\tplug 7643:0001"), 2u);
}

TEST_F(CesimConsole, RunsEachLineAsItIsTypedAndGoesOnAfterABadOne) {
  start();
  typeAnswered("help", path("out.txt"), "  calibrate [MS]");
  for (size_t at = 0, end; at < kDriverKeys.size(); at = end + 1) {
    end = kDriverKeys.find('\n', at);
    type(kDriverKeys.substr(at, end - at));
  }
  type("plug 7643 1");
  type("run \"\\Storage Card\\Setup\\Norvik.exe\"");
  type("click 9 points Linearization");
  type("wait-for Calibration");
  type("calibrate");
  type("click Save");
  type("wait-gone Calibration");
  type("click Exit");
  type("wait-gone Norvik");
  type("accuracy 5");
  ASSERT_TRUE(waitForText(path("out.txt"), "accuracy 5x5: mean ", 120));
  type("report r.md");
  type("shot s.png");
  typeAnswered("tuoch 1 2", path("err.txt"),
               "console:" + std::to_string(lines_ + 1) +
                   ": expected a command (reg, plug, touch, expect, ...), found \"tuoch\"\n");
  type("expect window HHTaskBar");
  ASSERT_TRUE(waitForText(path("out.txt"), "console:" + std::to_string(lines_) + ": holds\n", 120));
  EXPECT_EQ(quit(), 0) << readFile(path("err.txt"));

  EXPECT_NE(readFile(path("out.txt")).find("affine reference 5x5: mean "), std::string::npos);
  // What a line did off the screen: where the files went, what took the controller.
  EXPECT_NE(readFile(path("out.txt"))
                .find("console:9: plugged 7643/1: its driver \\Storage Card\\Setup\\1\\TAVRIN1.dll "
                      "took it\n"),
            std::string::npos)
      << readFile(path("out.txt"));
  EXPECT_NE(readFile(path("out.txt")).find("console:19: wrote " + path("out/r.md").string()),
            std::string::npos);
  EXPECT_NE(readFile(path("out.txt")).find("console:20: wrote " + path("out/s.png").string()),
            std::string::npos);
  EXPECT_NE(readFile(path("t.txt")).find("data=01 04 01 50 4C 0D"), std::string::npos)
      << "Save sent PL";
  EXPECT_TRUE(std::filesystem::exists(path("out/r.md")));
  EXPECT_TRUE(std::filesystem::exists(path("out/r-table.png")));
  EXPECT_TRUE(std::filesystem::exists(path("out/s.png")));
  // The bad line was the only complaint.
  EXPECT_EQ(readFile(path("err.txt")).find("console:"), readFile(path("err.txt")).rfind("console:"))
      << readFile(path("err.txt"));
}

TEST_F(CesimConsole, AFailedExpectSaysWhatItFoundAndTheEndOfTheInputEndsWithZero) {
  start();
  typeAnswered("expect window Nope", path("err.txt"),
               "console:1: expected a window \"Nope\", found windows on screen: ");
  close(input_);
  EXPECT_EQ(waitFor(pid_, 60), 0) << readFile(path("err.txt"));
}

struct StopSignal {
  int signal;
  int status;
  const char* named;
};

void PrintTo(const StopSignal& s, std::ostream* os) {
  *os << s.named;
}

class CesimConsoleStops : public CesimConsole, public testing::WithParamInterface<StopSignal> {};

// A signal ends the run cleanly: its own status and message, the trace kept, the temporary
// state folder gone. SIGHUP is a closed terminal.
TEST_P(CesimConsoleStops, CleanlyWithTheSignalsStatus) {
  start();
  type("plug 7643 1");
  type("wait 600000");
  ASSERT_GT(pid_, 0);
  kill(pid_, GetParam().signal);
  EXPECT_EQ(waitFor(pid_, 60), GetParam().status);
  EXPECT_EQ(readFile(path("err.txt")),
            std::string("cesim: stopped by ") + GetParam().named + " at console:2\n");
  EXPECT_TRUE(std::filesystem::is_empty(path("tmp"))) << "a state folder was left";
  EXPECT_NE(readFile(path("t.txt")).find("\tusb\tplug 7643:0001"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Signals, CesimConsoleStops,
                         testing::Values(StopSignal{SIGINT, 130, "SIGINT"},
                                         StopSignal{SIGTERM, 143, "SIGTERM"},
                                         StopSignal{SIGHUP, 129, "SIGHUP (the terminal closed)"}),
                         [](const testing::TestParamInfo<StopSignal>& info) {
                           return std::string(info.param.named).substr(0, 6);
                         });

TEST_F(CesimConsole, SigintAtThePromptNamesNoLine) {
  start();
  typeAnswered("tuoch 1 2", path("err.txt"), "console:1: expected a command");
  typeAnswered("expect window HHTaskBar", path("out.txt"), "console:2: holds\n");
  kill(pid_, SIGINT);
  EXPECT_EQ(waitFor(pid_, 60), 130);
  const std::string err = readFile(path("err.txt"));
  EXPECT_EQ(err.substr(err.find('\n') + 1), "cesim: stopped by SIGINT\n") << err;
}

// A line may be as long as a scenario; a longer one, or a huge word, is refused in a few
// words, and the console goes on.
TEST_F(CesimConsole, AHugeLineIsRefusedByItsStart) {
  start();
  const std::string tooLong(5 << 20, 'x');
  typeAnswered(tooLong, path("err.txt"),
               "console:1: expected a line of at most 4 MiB, as in a scenario, found a longer one "
               "beginning \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...\"\n");
  typeAnswered(std::string(3 << 20, 'y'), path("err.txt"), "(3145728 bytes)\n");
  typeAnswered("expect window HHTaskBar", path("out.txt"), "console:3: holds\n");
  EXPECT_EQ(quit(), 0);
  EXPECT_LT(readFile(path("err.txt")).size(), 1000u) << readFile(path("err.txt")).substr(0, 2000);
}

TEST_F(CesimConsole, AScenarioThatFailedKeepsItsStatusAfterTheConsole) {
  write("s.cesim", "expect window Never\n");
  start({path("s.cesim").string()});
  typeAnswered("expect window HHTaskBar", path("out.txt"), "console:1: holds\n");
  EXPECT_EQ(quit(), 1) << readFile(path("err.txt"));
  EXPECT_NE(readFile(path("err.txt")).find(":1: expected a window \"Never\""), std::string::npos)
      << readFile(path("err.txt"));
}

TEST_F(CesimConsole, AScenarioRunsFirst) {
  write("s.cesim", "plug 7643 1\n");
  start({path("s.cesim").string()});
  typeAnswered("unplug", path("t.txt"), "console:1: unplug");
  EXPECT_EQ(quit(), 0);
  const std::string trace = readFile(path("t.txt"));
  EXPECT_LT(trace.find("s.cesim:1: plug 7643 1"), trace.find("console:1: unplug"));
}

}  // namespace
}  // namespace ce::cesim::test
