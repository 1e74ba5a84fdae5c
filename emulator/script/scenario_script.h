// A scenario as parsed: one typed command per line, its arguments already checked.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace ce::scenario {

enum class RegRoot { localMachine, currentUser, classesRoot, users };

struct RegKey {
  RegRoot root = RegRoot::localMachine;
  std::string path;  // below the root, without a leading backslash; may be empty
};

// `dword:N` (N in hex) or `"text"`.
struct RegValue {
  bool isDword = false;
  uint32_t dword = 0;
  std::string text;
};

struct Reg {
  RegKey key;
  std::optional<std::string> name;  // absent: create the key only
  RegValue value;
};
struct RegDelete {
  RegKey key;
  std::optional<std::string> name;  // absent: the whole key
};
// A .reg fragment (a host file) merged into the registry, as an image's registry holds it.
struct RegLoad {
  std::string file;
};
struct UsbInstall {
  std::string path;
};
struct Ioctl {
  std::string device;
  uint32_t code = 0;
  std::vector<uint8_t> in;
  uint32_t outLength = 0;
};
struct Plug {
  uint16_t vendor = 0;
  uint16_t product = 0;
  std::vector<std::string> faults;  // as written; the device model checks them
};
struct Unplug {};
struct Panel {
  std::string profile;  // the device model checks the name
  std::optional<double> noise;
};
struct Run {
  std::string path;
};
struct Touch {
  int x = 0, y = 0;
  uint32_t ms = 100;
};
struct Drag {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  uint32_t ms = 300;
};
struct Press {
  int x = 0, y = 0;
};
struct Move {
  int x = 0, y = 0;
};
struct Release {};
struct Key {
  uint8_t virtualKey = 0;
  bool alt = false;
  bool shift = false;
};
struct Click {
  std::string text;
};
struct Calibrate {
  uint32_t ms = 2000;  // longest hold on one target
};
struct Print {
  std::string text;
};
struct Wait {
  uint32_t ms = 0;
};
struct WaitFor {
  std::string window;  // title or class
  uint32_t ms = 5000;
  bool gone = false;
};
struct Shot {
  std::string file;
};
struct Accuracy {
  int n = 0;
};
struct ExpectWindow {
  std::string window;
  bool present = true;
};
struct ExpectMsgbox {
  std::string text;
};
struct ExpectPixel {
  int x = 0, y = 0;
  uint32_t rgb = 0;
};
struct ExpectParam {
  uint8_t index = 0;
  uint16_t value = 0;
};
struct ExpectReg {
  RegKey key;
  std::string name;
  RegValue value;
};
struct ExpectTrace {
  std::string text;
};
struct ExpectAccuracyMax {
  double px = 0;
};
// The last accuracy's maximum error against the affine reference's of the same run.
struct ExpectAccuracyRatio {
  double ratio = 0;
};
struct Report {
  std::string file;
};
// The end of the run, as the end of the scenario is.
struct Quit {};
// What the person at the desktop window did: the `window:` lines of a recorded session.
struct WindowInput {
  enum class Kind { open, press, move, release, keyDown, keyUp, shot, quit };
  Kind kind = Kind::open;
  int x = 0, y = 0;        // press, move
  uint8_t virtualKey = 0;  // key-down, key-up
  std::string file;        // shot; empty when live: the next free screen-NNN.png
};

using Command =
    std::variant<Reg, RegDelete, RegLoad, UsbInstall, Ioctl, Plug, Unplug, Panel, Run, Touch, Drag,
                 Press, Move, Release, Print, Key, Click, Calibrate, Wait, WaitFor, Shot, Accuracy,
                 ExpectWindow, ExpectMsgbox, ExpectPixel, ExpectParam, ExpectReg, ExpectTrace,
                 ExpectAccuracyMax, ExpectAccuracyRatio, Report, Quit, WindowInput>;

struct Line {
  int number = 0;    // 1-based line of the file
  std::string text;  // the line as written, without its comment, outer blanks, time and origin
  Command command;
  // `at S`: the line comes in at this device time, as a person's input does (microseconds).
  std::optional<int64_t> atUs;
  // `WHERE:` before the command: where the line came from in a recorded session
  // ("console:3", "s.cesim:2", "window"); the trace names it so. Empty: this file's line.
  std::string origin;
};

struct Script {
  std::string fileName;
  std::vector<Line> lines;
};

}  // namespace ce::scenario
