// --record: a person's session in the window, written as a scenario as it goes; replayed on
// the virtual clock it repeats the session.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <png.h>

#include "report/calibration_targets.h"
#include "cesim_window_fixture.h"

namespace ce::cesim::test {
namespace {

constexpr uint32_t kYellow = 0xFFFF00;
constexpr uint32_t kGreen = 0x00FF00;
constexpr uint32_t kRed = 0xFF0000;

// Where cesim's own `click TEXT` lines of a trace pressed: the first mouse press after each.
std::map<std::string, std::pair<int, int>> clicksIn(const std::string& trace) {
  std::map<std::string, std::pair<int, int>> clicks;
  const std::string click = ": click ";
  for (size_t at = trace.find(click); at != std::string::npos; at = trace.find(click, at + 1)) {
    const size_t end = trace.find('\n', at);
    const std::string text = trace.substr(at + click.size(), end - at - click.size());
    auto presses = pressesIn(trace.substr(end));
    if (!presses.empty()) clicks.emplace(text, presses.front());
  }
  return clicks;
}

// The controller's saved parameters: "II VVVV" lines in hexadecimal.
std::map<int, int> flashIn(const std::filesystem::path& file) {
  std::map<int, int> parameters;
  std::istringstream in(readFile(file));
  unsigned index = 0, value = 0;
  std::string line;
  while (std::getline(in, line))
    if (std::sscanf(line.c_str(), "%x %x", &index, &value) == 2)
      parameters[int(index)] = int(value);
  return parameters;
}

struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  uint32_t at(int x, int y) const {
    const size_t i = (size_t(y) * width + x) * 3;
    return uint32_t(rgb[i]) << 16 | uint32_t(rgb[i + 1]) << 8 | rgb[i + 2];
  }
};

Picture readPicture(const std::filesystem::path& file) {
  Picture picture;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, file.c_str())) return picture;
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return picture;
  return Picture{int(image.width), int(image.height), std::move(rgb)};
}

int pixelsOf(const Picture& picture, uint32_t colour) {
  int n = 0;
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) n += picture.at(x, y) == colour;
  return n;
}

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class CesimRecord : public CesimWindow {
 protected:
  // Replays the recording on the virtual clock into its own trace, capture, output folder
  // and a copy of the state folder as the session found it.
  Result replay(const std::string& name) {
    std::filesystem::copy(path("rec.cesim.state"), path(name + "-state"),
                          std::filesystem::copy_options::recursive);
    return cesim({"--trace", path(name + ".txt").string(), "--pcap", path(name + ".pcap").string(),
                  "--out", path(name).string(), "--state", path(name + "-state").string(),
                  path("rec.cesim").string()});
  }
};

TEST_F(CesimRecord, ASessionInTheWindowReplaysAsItWentLive) {
  // Where the buttons are: cesim's own clicks, on the virtual clock.
  const std::string setup = kDriverKeys + "plug 7643 1\n";
  Result probe = scenario(
      setup +
          "click Start\nwait-for StartMenu\nclick Norvik.exe\nwait-for Norvik\n"
          "click 9 points Linearization\nwait-for Calibration\nwait 250\n"
          "calibrate\nshot buttons.png\nclick Save\nwait-gone Calibration\nclick Free Draw\n"
          "wait-for FreeDraw\nclick Quit\nwait-gone FreeDraw\nclick Exit\n",
      {"--trace", "probe.txt"}, "probe.cesim");
  ASSERT_EQ(probe.status, 0) << probe.err;
  auto clicks = clicksIn(readFile(path("probe.txt")));
  ASSERT_EQ(clicks.size(), 7u) << readFile(path("probe.txt"));
  auto click = [&](const std::string& text) { clickAt(clicks[text].first, clicks[text].second); };
  auto traceHas = [&](const std::string& text) {
    return waitForText(path("trace.txt"), text, kPatience);
  };

  std::filesystem::create_directories(path("live-state"));
  startWindow(setup, {"--speed", "2", "--record", path("rec.cesim").string(), "--state",
                      path("live-state").string(), "--pcap", path("live.pcap").string()});
  click("Start");
  ASSERT_TRUE(traceHas("created class=\"StartMenu\""));
  click("Norvik.exe");
  ASSERT_TRUE(traceHas("created class=\"#32770\" title=\"Norvik\""));
  click("9 points Linearization");
  ASSERT_TRUE(traceHas("created class=\"Calibration\""));

  // The person holds the mouse on each target from when it shows until it turns yellow.
  for (const CalibrationTarget& target : kCalibrationTargets) {
    const int x = targetPixel(640, target.x), y = targetPixel(480, target.y);
    ASSERT_TRUE(waitToSee(
        [&](const Seen& seen) {
          const uint32_t disc = seen.at(x + 8, y + 8);
          return disc == kGreen || disc == kRed;
        },
        kPatience))
        << target.place;
    pressAt(x, y);
    ASSERT_TRUE(waitToSee([&](const Seen& seen) { return seen.at(x, y) == kYellow; }, kPatience))
        << target.place;
    releaseAt(x, y);
  }
  // "Save" is up once the screen around it looks as it did when cesim clicked it.
  const Picture buttons = readPicture(path("buttons.png"));
  ASSERT_EQ(buttons.width, 640);
  // Plain variables: clang 14 cannot capture structured bindings in a lambda.
  const int saveX = clicks["Save"].first;
  const int saveY = clicks["Save"].second;
  ASSERT_TRUE(waitToSee(
      [&, saveX = saveX, saveY = saveY](const Seen& seen) {
        for (int dx = -12; dx <= 12; dx += 3)
          for (int dy = -4; dy <= 4; dy += 4)
            if (seen.at(saveX + dx, saveY + dy) != buttons.at(saveX + dx, saveY + dy)) return false;
        return true;
      },
      kPatience));
  click("Save");
  ASSERT_TRUE(traceHas("destroyed class=\"Calibration\""));
  click("Free Draw");
  ASSERT_TRUE(traceHas("created class=\"FreeDraw\""));

  // A stroke across the canvas in four moves, and a screenshot of it.
  pressAt(200, 150);
  for (int step = 1; step <= 4; ++step)
    xdotool("mousemove --window \"$0\" \"$1\" \"$2\"",
            {std::to_string(200 + 60 * step), std::to_string(150 + 40 * step)});
  releaseAt(440, 310);
  xdotool("key --window \"$0\" F12");
  ASSERT_TRUE(waitForText(path("w-out.txt"), "screen-001.png", kPatience));
  click("Quit");
  ASSERT_TRUE(traceHas("destroyed class=\"FreeDraw\""));
  click("Exit");
  ASSERT_TRUE(traceHas("destroyed class=\"#32770\" title=\"Norvik\""));
  ASSERT_EQ(quit(), 0) << readFile(path("w-err.txt"));

  const std::string recording = readFile(path("rec.cesim"));
  EXPECT_EQ(recording.rfind("# A session recorded by " + std::string(CESIM_PATH) + " --window ", 0),
            0u)
      << recording;
  EXPECT_NE(recording.find("\n# Replay it with " + std::string(CESIM_PATH) + " --image "),
            std::string::npos);
  EXPECT_NE(recording.find(" --state COPY --out " + path("rec-replay").string() + " "),
            std::string::npos);
  EXPECT_NE(recording.find("\nwindow: open\n"), std::string::npos);
  EXPECT_NE(recording.find("w.cesim:8: plug 7643 1\n"), std::string::npos) << recording;
  // Exactness wins: the menu's own strokes, and the program they started for the reader.
  EXPECT_NE(recording.find("\n# the Start menu started \\Storage Card\\Setup\\Norvik.exe\n"),
            std::string::npos)
      << recording;
  EXPECT_EQ(count(recording, " window: press "), 2u + 9u + 5u + 1u) << recording;
  EXPECT_EQ(count(recording, " window: move "), 4u) << recording;
  EXPECT_EQ(count(recording, " window: key-down "), 1u) << "Ctrl" << recording;
  EXPECT_NE(recording.find(" window: shot screen-001.png\n"), std::string::npos);
  EXPECT_NE(recording.find(" window: quit\n"), std::string::npos);

  Result replayed = replay("r");
  ASSERT_EQ(replayed.status, 0) << replayed.err << recording;
  // The replay is the live session: every trace line with its time, every USB transfer,
  // the table saved, the screenshot.
  const std::string live = readFile(path("trace.txt"));
  EXPECT_EQ(readFile(path("r.txt")), live);
  EXPECT_EQ(readFile(path("r.pcap")), readFile(path("live.pcap")));
  const auto table = flashIn(path("live-state/flash-7643_1.txt"));
  EXPECT_EQ(flashIn(path("r-state/flash-7643_1.txt")), table);
  EXPECT_EQ(readFile(path("r/screen-001.png")), readFile(path("out/screen-001.png")));
  // Every target was taken and the table saved: the 50 parameter writes of the table after
  // the four of the attach, and the stroke is on the screenshot.
  EXPECT_EQ(count(live, "data=01 0A 01 53 50 "), 4u + 50u);
  EXPECT_EQ(count(live, "data=01 04 01 50 4C 0D"), 1u);
  for (int parameter = 0x00; parameter <= 0x31; ++parameter)
    EXPECT_TRUE(table.count(parameter)) << std::hex << parameter;
  EXPECT_GT(pixelsOf(readPicture(path("out/screen-001.png")), kRed), 200);
}

TEST_F(CesimRecord, ARecordingCutOffByAKillReplaysUpToItsEnd) {
  startWindow(kDriverKeys + "plug 7643 1\n", {"--record", path("rec.cesim").string()});
  clickAt(100, 100);
  pressAt(300, 200);
  ASSERT_TRUE(waitForText(path("rec.cesim"), " window: press 300 200\n", kPatience))
      << readFile(path("rec.cesim"));
  ASSERT_GT(cesim_, 0);
  kill(cesim_, SIGKILL);
  waitFor(cesim_, kPatience);
  cesim_ = 0;

  const std::string recording = readFile(path("rec.cesim"));
  EXPECT_EQ(recording.back(), '\n') << "every line whole";
  Result replayed = cesim(
      {"--trace", path("r.txt").string(), "--out", path("r").string(), path("rec.cesim").string()});
  EXPECT_EQ(replayed.status, 0) << replayed.err << recording;
  // The live trace up to the kill is the replay's, the click and the held pen included.
  const std::string trace = readFile(path("r.txt"));
  EXPECT_EQ(readFile(path("trace.txt")).substr(0, trace.size()), trace);
  EXPECT_EQ(count(trace, "\tpointer\tmouse_event 0x8004 "), 1u) << trace;
  const size_t last = trace.rfind("\tscenario\t");
  ASSERT_NE(last, std::string::npos);
  EXPECT_NE(trace.find("window: press 300 200\n", last), std::string::npos) << trace;
}

using CesimRecording = CesimTest;

// The words of a replay command as the recording gives it (no word of it holds a blank).
std::vector<std::string> replayCommandIn(const std::string& recording) {
  const std::string start = "\n# Replay it with ";
  const size_t at = recording.find(start);
  if (at == std::string::npos) return {};
  std::istringstream line(
      recording.substr(at + start.size(), recording.find('\n', at + 1) - at - start.size()));
  std::vector<std::string> words;
  for (std::string word; line >> word;) words.push_back(word);
  return words;
}

// The replay command is made from the session's options: all that shape the run come back
// (here the seed's stalls and the screen), and the replay says what the session said.
TEST_F(CesimRecording, TheReplayCommandKeepsEveryOptionThatShapesTheRunAndSaysTheSame) {
  write("in.txt", kDriverKeys + "plug 7643 1\nexpect no-window Norvik\nshot a.png\n" +
                      "print between\nunplug\nquit\n");
  Result live = cesim({"--console", "--schedule-seed", "3", "--schedule-stalls", "--screen",
                       "800x600", "--no-taskbar", "--out", "live", "--record", "r.cesim"},
                      60, "exec < in.txt;");
  ASSERT_EQ(live.status, 0) << live.err;
  const std::string recording = readFile(path("r.cesim"));
  const std::vector<std::string> replay = replayCommandIn(recording);
  const std::vector<std::string> expected{
      CESIM_PATH,        "--image", CESIM_IMAGE_DIR,     "--screen", "800x600",  "--no-taskbar",
      "--schedule-seed", "3",       "--schedule-stalls", "--out",    "r-replay", "r.cesim"};
  ASSERT_EQ(replay, expected) << recording;

  Result replayed = cesim(std::vector<std::string>(replay.begin() + 1, replay.end()));
  EXPECT_EQ(replayed.status, 0) << replayed.err;
  // The same lines, each file named in the replay's own folder.
  std::string said = live.out;
  for (size_t at; (at = said.find(" live/")) != std::string::npos;)
    said.replace(at, 6, " r-replay/");
  EXPECT_EQ(replayed.out, said);
  EXPECT_NE(said.find("console:9: holds\nconsole:10: wrote r-replay/a.png\nbetween\n"),
            std::string::npos)
      << said;
  EXPECT_EQ(readFile(path("r-replay/a.png")), readFile(path("live/a.png")));
}

// A recording is checked as a whole before it runs: the window's input needs its window.
TEST_F(CesimRecording, AWindowInputBeforeTheWindowOpensIsRefusedWithItsLine) {
  write("r.cesim", kDriverKeys + "plug 7643 1\nat 1.000000 window: press 10 10\nwindow: open\n");
  Result run = cesim({"r.cesim"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err,
            "r.cesim:9: expected window: open before the window's inputs, as a recording of a "
            "session with the window has it, found window: press 10 10\n");
  EXPECT_EQ(run.out, "");
}

}  // namespace
}  // namespace ce::cesim::test
