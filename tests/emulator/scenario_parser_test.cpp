#include <gtest/gtest.h>

#include <sstream>

#include "script/scenario_parser.h"
#include "script/window_input_text.h"

namespace ce::scenario {
namespace {

using namespace std::string_literals;

// Inherits from a set of lambdas and pulls their call operators into one overload set, from which
// std::visit picks by the command's type. As no lambda here is generic, a command type without its
// own lambda does not compile, so a new command must be added to show.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
// clang 14 does not deduce aggregate template arguments by itself.
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// The table is indexed by the enum's value and must keep the enum's order. Long and short root
// names print alike: HKEY_CURRENT_USER\X gives HKCU\X.
std::string show(const RegKey& k) {
  const char* roots[] = {"HKLM", "HKCU", "HKCR", "HKU"};
  return std::string(roots[static_cast<int>(k.root)]) + "\\" + k.path;
}
// Numbers print in decimal although the script writes them in hex: dword:0000001F shows as 31. The
// angle brackets make an empty text visible, as text=<>.
std::string show(const RegValue& v) {
  std::ostringstream s;
  if (v.isDword) {
    s << "dword=" << v.dword;
  } else {
    s << "text=<" << v.text << ">";
  }
  return s.str();
}
// The blank comes before each byte, so an empty list adds nothing. The cast is needed because a
// stream would print uint8_t as a character.
std::string bytes(const std::vector<uint8_t>& b) {
  std::ostringstream s;
  for (uint8_t x : b) s << ' ' << int(x);
  return s.str();
}

// One canonical text per command, so a table can say what a line means.
std::string show(const Command& c) {
  std::ostringstream s;
  std::visit(Overloaded{
                 [&](const Reg& r) {
                   s << "reg " << show(r.key);
                   if (r.name) s << " <" << *r.name << "> " << show(r.value);
                 },
                 [&](const RegDelete& r) {
                   s << "reg-delete " << show(r.key);
                   if (r.name) s << " <" << *r.name << ">";
                 },
                 [&](const RegLoad& r) { s << "reg-load <" << r.file << ">"; },
                 [&](const UsbInstall& r) { s << "usb-install <" << r.path << ">"; },
                 [&](const Ioctl& r) {
                   s << "ioctl " << r.device << " " << r.code << " in" << bytes(r.in) << " out "
                     << r.outLength;
                 },
                 [&](const Plug& r) {
                   s << "plug " << r.vendor << " " << r.product;
                   for (auto& f : r.faults) s << " " << f;
                 },
                 [&](const Unplug&) { s << "unplug"; },
                 [&](const Panel& r) {
                   s << "panel " << r.profile;
                   if (r.noise) s << " noise " << *r.noise;
                 },
                 [&](const Run& r) { s << "run <" << r.path << ">"; },
                 [&](const Touch& r) { s << "touch " << r.x << " " << r.y << " " << r.ms; },
                 [&](const Drag& r) {
                   s << "drag " << r.x1 << " " << r.y1 << " " << r.x2 << " " << r.y2 << " " << r.ms;
                 },
                 [&](const Press& r) { s << "press " << r.x << " " << r.y; },
                 [&](const Move& r) { s << "move " << r.x << " " << r.y; },
                 [&](const Release&) { s << "release"; },
                 [&](const Print& r) { s << "print <" << r.text << ">"; },
                 [&](const Key& r) {
                   s << "key " << int(r.virtualKey) << (r.alt ? " alt" : "")
                     << (r.shift ? " shift" : "");
                 },
                 [&](const Click& r) { s << "click <" << r.text << ">"; },
                 [&](const Calibrate& r) { s << "calibrate " << r.ms; },
                 [&](const Wait& r) { s << "wait " << r.ms; },
                 [&](const WaitFor& r) {
                   s << (r.gone ? "wait-gone <" : "wait-for <") << r.window << "> " << r.ms;
                 },
                 [&](const Shot& r) { s << "shot <" << r.file << ">"; },
                 [&](const Accuracy& r) { s << "accuracy " << r.n; },
                 [&](const ExpectWindow& r) {
                   s << (r.present ? "expect window <" : "expect no-window <") << r.window << ">";
                 },
                 [&](const ExpectMsgbox& r) { s << "expect msgbox <" << r.text << ">"; },
                 [&](const ExpectPixel& r) {
                   s << "expect pixel " << r.x << " " << r.y << " " << std::hex << r.rgb;
                 },
                 [&](const ExpectParam& r) {
                   s << "expect param " << int(r.index) << " " << int(r.value);
                 },
                 [&](const ExpectReg& r) {
                   s << "expect reg " << show(r.key) << " <" << r.name << "> " << show(r.value);
                 },
                 [&](const ExpectTrace& r) { s << "expect trace <" << r.text << ">"; },
                 [&](const ExpectAccuracyMax& r) { s << "expect accuracy max " << r.px; },
                 [&](const ExpectAccuracyRatio& r) { s << "expect max-ratio " << r.ratio; },
                 [&](const Report& r) { s << "report <" << r.file << ">"; },
                 [&](const Quit&) { s << "quit"; },
                 [&](const WindowInput& w) {
                   const char* kinds[] = {"open", "press", "move", "release",
                                          "down", "up",    "shot", "quit"};
                   s << "window " << kinds[static_cast<int>(w.kind)];
                   if (w.kind == WindowInput::Kind::press || w.kind == WindowInput::Kind::move)
                     s << " " << w.x << " " << w.y;
                   if (w.virtualKey) s << " " << int(w.virtualKey);
                   if (!w.file.empty()) s << " <" << w.file << ">";
                 },
             },
             c);
  return s.str();
}

struct Good {
  const char* line;
  const char* meaning;
};

class GoodLine : public testing::TestWithParam<Good> {};

// The line is passed without a newline at its end, which must not cost it its command. The count
// is asserted before lines[0] is used.
TEST_P(GoodLine, MeansWhatItSays) {
  Script script;
  std::string error;
  ASSERT_TRUE(parse(GetParam().line, "t.cesim", script, error)) << error;
  ASSERT_EQ(script.lines.size(), 1u);
  EXPECT_EQ(show(script.lines[0].command), GetParam().meaning);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, GoodLine,
    testing::Values(
        Good{"reg HKEY_LOCAL_MACHINE\\Drivers\\USB", "reg HKLM\\Drivers\\USB"},
        Good{"reg HKLM\\A\\B\\ Index dword:1", "reg HKLM\\A\\B <Index> dword=1"},
        Good{"reg HKLM\\A Index DWORD:0000001F", "reg HKLM\\A <Index> dword=31"},
        Good{"reg HKLM\\A DLL \"\\Storage Card\\Setup\\1\\TAVRIN1.dll\"",
             "reg HKLM\\A <DLL> text=<\\Storage Card\\Setup\\1\\TAVRIN1.dll>"},
        Good{"reg HKLM\\A \"\" \"\"", "reg HKLM\\A <> text=<>"},
        Good{"reg HKLM\\A Prefix \"UTP # not a comment\" # a comment",
             "reg HKLM\\A <Prefix> text=<UTP # not a comment>"},
        Good{"reg HKLM\\A \"a name\" dword:0", "reg HKLM\\A <a name> dword=0"},
        Good{"reg HKLM\\Caf\xC3\xA9 \xE2\x9C\x93 \"\xEF\xBF\xBD\"",
             "reg HKLM\\Caf\xC3\xA9 <\xE2\x9C\x93> text=<\xEF\xBF\xBD>"},
        Good{"reg-delete HKEY_CURRENT_USER\\X", "reg-delete HKCU\\X"},
        Good{"reg-delete HKLM\\X Index", "reg-delete HKLM\\X <Index>"},
        Good{"reg-load ../../driver/TAVRIN.reg", "reg-load <../../driver/TAVRIN.reg>"},
        Good{"usb-install \\Storage Card\\Setup\\1\\TAVRIN1.dll",
             "usb-install <\\Storage Card\\Setup\\1\\TAVRIN1.dll>"},
        Good{"usb-install \"\\Storage Card\\x.dll\"", "usb-install <\\Storage Card\\x.dll>"},
        Good{"ioctl UTP1: 3", "ioctl UTP1: 3 in out 0"},
        Good{"ioctl UTP1: 3 07 1", "ioctl UTP1: 3 in 7 out 1"},
        Good{"ioctl UTP1: 13 01a0FF", "ioctl UTP1: 13 in 1 160 255 out 0"},
        Good{"ioctl UTP1: 14 - 10", "ioctl UTP1: 14 in out 10"}, Good{"plug 7643 1", "plug 7643 1"},
        Good{"plug 7643 1 no-ack max-packet=64", "plug 7643 1 no-ack max-packet=64"},
        Good{"unplug", "unplug"}, Good{"UNPLUG   # loud", "unplug"},
        Good{"panel warped", "panel warped"},
        Good{"panel typical noise 2.5", "panel typical noise 2.5"},
        Good{"run \"\\Storage Card\\Setup\\Ordane.exe\"",
             "run <\\Storage Card\\Setup\\Ordane.exe>"},
        Good{"touch 10 20", "touch 10 20 100"}, Good{"touch 0 0 0", "touch 0 0 0"},
        Good{"drag 1 2 3 4", "drag 1 2 3 4 300"}, Good{"drag 1 2 3 4 50", "drag 1 2 3 4 50"},
        Good{"press 5 6", "press 5 6"}, Good{"move 7 8", "move 7 8"}, Good{"release", "release"},
        Good{"print [4/9] calibrating", "print <[4/9] calibrating>"}, Good{"key Esc", "key 27"},
        Good{"key a", "key 65"}, Good{"key Alt+F4", "key 115 alt"},
        Good{"key shift+alt+enter", "key 13 alt shift"}, Good{"key F12", "key 123"},
        Good{"click OK", "click <OK>"},
        Good{"click \"9 points Linearization\"", "click <9 points Linearization>"},
        Good{"click Say \"hi\" now", "click <Say \"hi\" now>"}, Good{"calibrate", "calibrate 2000"},
        Good{"calibrate 5000", "calibrate 5000"}, Good{"wait 250", "wait 250"},
        Good{"wait-for Calibration", "wait-for <Calibration> 5000"},
        Good{"wait-for \"Touch Utility\" 800", "wait-for <Touch Utility> 800"},
        Good{"wait-gone HHTaskBar 10", "wait-gone <HHTaskBar> 10"},
        Good{"shot out/screen one.png", "shot <out/screen one.png>"},
        Good{"accuracy 9", "accuracy 9"},
        Good{"expect window Calibration", "expect window <Calibration>"},
        Good{"expect no-window \"Touch Utility\"", "expect no-window <Touch Utility>"},
        Good{"expect msgbox Driver Install Success!", "expect msgbox <Driver Install Success!>"},
        Good{"expect pixel 10 20 FFff00", "expect pixel 10 20 ffff00"},
        Good{"expect param 38 1", "expect param 56 1"},
        Good{"expect param 0x31 0FFE", "expect param 49 4094"},
        Good{"expect reg HKLM\\A Index dword:2", "expect reg HKLM\\A <Index> dword=2"},
        Good{"expect reg HKLM\\A Prefix \"UTP\"", "expect reg HKLM\\A <Prefix> text=<UTP>"},
        Good{"expect trace TAVRIN: attached", "expect trace <TAVRIN: attached>"},
        Good{"expect accuracy max 1.5", "expect accuracy max 1.5"},
        Good{"expect accuracy Max-Ratio 0.5", "expect max-ratio 0.5"},
        Good{"report out/report one.md", "report <out/report one.md>"}, Good{"quit", "quit"},
        Good{"key Shift", "key 16"}));

// What a recorded session writes before a line: the device time it came in at, and where it
// came from.
struct Prefixed {
  const char* line;
  // In microseconds; unset when the line names no time.
  std::optional<int64_t> atUs;
  // Without the closing colon and any quotes; empty when the line has no origin.
  const char* origin;
  // What is left of the line once time and origin are cut off.
  const char* text;
  const char* meaning;
};

class PrefixedLine : public testing::TestWithParam<Prefixed> {};

TEST_P(PrefixedLine, KeepsItsTimeAndOrigin) {
  Script script;
  std::string error;
  ASSERT_TRUE(parse(GetParam().line, "t.cesim", script, error)) << error;
  ASSERT_EQ(script.lines.size(), 1u);
  // Compares the optional itself, so a missing time is not mistaken for time 0.
  EXPECT_EQ(script.lines[0].atUs, GetParam().atUs);
  EXPECT_EQ(script.lines[0].origin, GetParam().origin);
  EXPECT_EQ(script.lines[0].text, GetParam().text);
  EXPECT_EQ(show(script.lines[0].command), GetParam().meaning);
}

// The fraction counts as millionths: 0.5 is 500000 and 12.345678 is 12345678. The origin window
// switches to a grammar of its own: press 10 20 then becomes a window input, and "window: quit"
// differs from "console:9: quit", which is the plain command. An origin with a blank in it needs
// quotes.
INSTANTIATE_TEST_SUITE_P(
    Lines, PrefixedLine,
    testing::Values(
        Prefixed{"at 12.345678 console:3: plug 7643 1", 12'345'678, "console:3", "plug 7643 1",
                 "plug 7643 1"},
        Prefixed{"AT 0.5 wait 1", 500'000, "", "wait 1", "wait 1"},
        Prefixed{"at 7 key Esc", 7'000'000, "", "key Esc", "key 27"},
        Prefixed{"s.cesim:12: reg HKLM\\A", std::nullopt, "s.cesim:12", "reg HKLM\\A",
                 "reg HKLM\\A"},
        Prefixed{"\"my dir/s.cesim:2\": wait 5", std::nullopt, "my dir/s.cesim:2", "wait 5",
                 "wait 5"},
        Prefixed{"at 1.000001 window: press 10 20", 1'000'001, "window", "press 10 20",
                 "window press 10 20"},
        Prefixed{"at 2 window: move 11 21", 2'000'000, "window", "move 11 21", "window move 11 21"},
        Prefixed{"at 2 window: release", 2'000'000, "window", "release", "window release"},
        Prefixed{"at 3 window: key-down Shift", 3'000'000, "window", "key-down Shift",
                 "window down 16"},
        Prefixed{"at 3 window: key-up f4", 3'000'000, "window", "key-up f4", "window up 115"},
        Prefixed{"at 4 window: shot screen-001.png", 4'000'000, "window", "shot screen-001.png",
                 "window shot <screen-001.png>"},
        Prefixed{"at 5 window: quit", 5'000'000, "window", "quit", "window quit"},
        Prefixed{"window: open", std::nullopt, "window", "open", "window open"},
        Prefixed{"at 6 console:9: quit", 6'000'000, "console:9", "quit", "quit"}));

struct Bad {
  const char* line;
  // The complete error, including the file name and the line number 2.
  const char* message;
};

class BadLine : public testing::TestWithParam<Bad> {};

// The file name passed to parse must return in the message unchanged, folder included.
TEST_P(BadLine, IsRefusedWithFileLineAndWhatWasExpected) {
  Script script;
  std::string error;
  // The bad line comes second, after a good one, so the line number is checked.
  std::string text = std::string("wait 1\n") + GetParam().line + "\nwait 2\n";
  EXPECT_FALSE(parse(text, "dir/s.cesim", script, error));
  EXPECT_EQ(error, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, BadLine,
    testing::Values(
        Bad{"jump 1",
            "dir/s.cesim:2: expected a command (reg, plug, touch, expect, ...), found "
            "\"jump\""},
        Bad{"reg", "dir/s.cesim:2: reg: expected a key like HKEY_LOCAL_MACHINE\\Drivers\\..."},
        Bad{"at x wait 1",
            "dir/s.cesim:2: at: expected a device time in seconds (like 12.345678), found \"x\""},
        Bad{"at 1.2345678 wait 1",
            "dir/s.cesim:2: at: expected a device time in seconds (like 12.345678), found "
            "\"1.2345678\""},
        Bad{"at -1 wait 1",
            "dir/s.cesim:2: at: expected a device time in seconds (like 12.345678), found "
            "\"-1\""},
        Bad{"at 5", "dir/s.cesim:2: at: expected a line after the time"},
        Bad{"console:3:", "dir/s.cesim:2: expected a line after \"console:3:\""},
        Bad{"window: press 1 2",
            "dir/s.cesim:2: window: expected the time of the input first (at S window: ...)"},
        Bad{"at 1 window: open",
            "dir/s.cesim:2: window: open holds from the start: it takes no time"},
        Bad{"at 1 window: hop",
            "dir/s.cesim:2: hop: expected press, move, release, key-down, key-up, shot, quit or "
            "open, found \"hop\""},
        Bad{"at 1 window: key-down Alt+F4",
            "dir/s.cesim:2: key-down: expected a key: a letter, Esc, Enter, F4, Shift, Ctrl, Alt, "
            "found \"Alt+F4\""},
        Bad{"quit now", "dir/s.cesim:2: quit: expected the end of the line, found \"now\""},
        Bad{"reg Drivers\\USB",
            "dir/s.cesim:2: reg: expected a key like "
            "HKEY_LOCAL_MACHINE\\Drivers\\..., found \"Drivers\\USB\""},
        Bad{"reg HKLM",
            "dir/s.cesim:2: reg: expected a key like "
            "HKEY_LOCAL_MACHINE\\Drivers\\..., found \"HKLM\""},
        Bad{"reg HKLM\\A\\\\B x dword:1",
            "dir/s.cesim:2: reg: expected one backslash between the names of a key, found "
            "\"HKLM\\A\\\\B\""},
        Bad{"reg HKLM\\A Index", "dir/s.cesim:2: reg: expected a value: dword:N (hex) or \"text\""},
        Bad{"reg HKLM\\A Index 1",
            "dir/s.cesim:2: reg: expected a value: dword:N (hex) or "
            "\"text\", found \"1\""},
        Bad{"reg HKLM\\A Index dword:12345678A",
            "dir/s.cesim:2: reg: expected a value: dword:N "
            "(hex) or \"text\", found \"dword:12345678A\""},
        Bad{"reg HKLM\\A Index dword:",
            "dir/s.cesim:2: reg: expected a value: dword:N (hex) or "
            "\"text\", found \"dword:\""},
        Bad{"reg HKLM\\A Index dword:1 more",
            "dir/s.cesim:2: reg: expected the end of the line, "
            "found \"more\""},
        Bad{"reg HKLM\\A DLL \"open", "dir/s.cesim:2: expected a closing quote"},
        Bad{"reg HKLM\\A DLL \"a\"b",
            "dir/s.cesim:2: reg: expected a blank after the closing "
            "quote"},
        Bad{"reg HKLM\\A D\"LL\" dword:1",
            "dir/s.cesim:2: reg: expected quotes around a whole "
            "argument only"},
        Bad{"reg-load", "dir/s.cesim:2: reg-load: expected a .reg file"},
        Bad{"usb-install", "dir/s.cesim:2: usb-install: expected a module path"},
        Bad{"usb-install # nothing", "dir/s.cesim:2: usb-install: expected a module path"},
        Bad{"ioctl UTP1:", "dir/s.cesim:2: ioctl: expected a control code"},
        Bad{"ioctl UTP1: -3",
            "dir/s.cesim:2: ioctl: expected a control code (0 to 4294967295), "
            "found \"-3\""},
        Bad{"ioctl UTP1: 3 7",
            "dir/s.cesim:2: ioctl: expected input bytes (hex bytes like "
            "0701, or -), found \"7\""},
        Bad{"ioctl UTP1: 3 0G",
            "dir/s.cesim:2: ioctl: expected input bytes (hex bytes like "
            "0701, or -), found \"0G\""},
        Bad{"ioctl UTP1: 3 - 70000",
            "dir/s.cesim:2: ioctl: expected an output length (0 to "
            "65536), found \"70000\""},
        Bad{"plug 7643", "dir/s.cesim:2: plug: expected a product ID"},
        Bad{"plug 0x1DDB 1",
            "dir/s.cesim:2: plug: expected a vendor ID (0 to 65535), found "
            "\"0x1DDB\""},
        Bad{"plug 7643 65536",
            "dir/s.cesim:2: plug: expected a product ID (0 to 65535), found "
            "\"65536\""},
        Bad{"plug 7643 1 \"no-ack\"",
            "dir/s.cesim:2: plug: expected a fault like no-ack, found "
            "\"no-ack\""},
        Bad{"unplug now", "dir/s.cesim:2: unplug: expected the end of the line, found \"now\""},
        Bad{"panel", "dir/s.cesim:2: panel: expected a panel profile"},
        Bad{"panel ideal 3",
            "dir/s.cesim:2: panel: expected noise N or the end of the line, "
            "found \"3\""},
        Bad{"panel ideal noise -1",
            "dir/s.cesim:2: panel: expected a noise level (a number, 0 "
            "or more), found \"-1\""},
        Bad{"run", "dir/s.cesim:2: run: expected a program path"},
        Bad{"touch 10", "dir/s.cesim:2: touch: expected Y"},
        Bad{"touch 10 x", "dir/s.cesim:2: touch: expected Y (0 to 32767), found \"x\""},
        Bad{"touch 10 20 1.5",
            "dir/s.cesim:2: touch: expected a hold time in ms (0 to "
            "3600000), found \"1.5\""},
        Bad{"touch 10 20 30 40",
            "dir/s.cesim:2: touch: expected the end of the line, found "
            "\"40\""},
        Bad{"drag 1 2 3", "dir/s.cesim:2: drag: expected Y2"},
        Bad{"press 1", "dir/s.cesim:2: press: expected Y"},
        Bad{"move 1", "dir/s.cesim:2: move: expected Y"},
        Bad{"print", "dir/s.cesim:2: print: expected a text"},
        Bad{"release 1", "dir/s.cesim:2: release: expected the end of the line, found \"1\""},
        Bad{"key",
            "dir/s.cesim:2: key: expected a key: a letter, Esc, Enter, F4, with Alt+ or "
            "Shift+"},
        Bad{"key Ctrl+C",
            "dir/s.cesim:2: key: expected a key: a letter, Esc, Enter, F4, with "
            "Alt+ or Shift+, found \"Ctrl+C\""},
        Bad{"key F13",
            "dir/s.cesim:2: key: expected a key: a letter, Esc, Enter, F4, with Alt+ "
            "or Shift+, found \"F13\""},
        Bad{"key Alt+Alt+F4",
            "dir/s.cesim:2: key: expected a key: a letter, Esc, Enter, F4, "
            "with Alt+ or Shift+, found \"Alt+Alt+F4\""},
        Bad{"key ab",
            "dir/s.cesim:2: key: expected a key: a letter, Esc, Enter, F4, with Alt+ "
            "or Shift+, found \"ab\""},
        Bad{"click", "dir/s.cesim:2: click: expected a button text"},
        Bad{"calibrate 0",
            "dir/s.cesim:2: calibrate: expected the longest hold in ms (1 to "
            "3600000), found \"0\""},
        Bad{"wait", "dir/s.cesim:2: wait: expected a time in ms"},
        Bad{"wait 3600001",
            "dir/s.cesim:2: wait: expected a time in ms (0 to 3600000), found "
            "\"3600001\""},
        Bad{"wait-for", "dir/s.cesim:2: wait-for: expected a window title or class"},
        Bad{"wait-for Touch Utility",
            "dir/s.cesim:2: wait-for: expected a time-out in ms (0 to "
            "3600000), found \"Utility\""},
        Bad{"shot", "dir/s.cesim:2: shot: expected a PNG file name"},
        Bad{"accuracy 1", "dir/s.cesim:2: accuracy: expected a grid size (2 to 64), found \"1\""},
        Bad{"expect",
            "dir/s.cesim:2: expect: expected window, no-window, msgbox, pixel, param, "
            "reg, trace, accuracy max or accuracy max-ratio"},
        Bad{"expect colour 1",
            "dir/s.cesim:2: expect: expected window, no-window, msgbox, "
            "pixel, param, reg, trace, accuracy max or accuracy max-ratio, found \"colour\""},
        Bad{"expect window", "dir/s.cesim:2: expect: expected a window title or class"},
        Bad{"expect msgbox", "dir/s.cesim:2: expect: expected a text"},
        Bad{"expect pixel 1 2 1234567",
            "dir/s.cesim:2: expect: expected a colour RRGGBB (hex, "
            "at most 6 digits), found \"1234567\""},
        Bad{"expect param 100 1",
            "dir/s.cesim:2: expect: expected a parameter index (hex, at "
            "most 2 digits), found \"100\""},
        Bad{"expect param 38", "dir/s.cesim:2: expect: expected a parameter value"},
        Bad{"expect reg HKLM\\A Index",
            "dir/s.cesim:2: expect: expected a value: dword:N (hex) "
            "or \"text\""},
        Bad{"expect accuracy 2", "dir/s.cesim:2: expect: expected max or max-ratio, found \"2\""},
        Bad{"expect accuracy max", "dir/s.cesim:2: expect: expected a distance in pixels"},
        Bad{"expect accuracy max-ratio half",
            "dir/s.cesim:2: expect: expected a ratio (a number, 0 or more), found \"half\""},
        Bad{"report", "dir/s.cesim:2: report: expected a report file name"}));

// Text the line would pass on changed: a NUL byte ends a platform string, malformed UTF-8
// becomes U+FFFD, a byte order mark is invisible, a doubled backslash an empty key name.
struct Unfaithful {
  // A std::string and not a plain pointer, because some rows hold a NUL byte, at which a C string
  // would end. Those rows need the s suffix, which keeps the literal's full length.
  std::string line;
  std::string message;  // after "dir/s.cesim:2: "
};

class UnfaithfulText : public testing::TestWithParam<Unfaithful> {};

TEST_P(UnfaithfulText, IsRefusedWithFileLineAndWhatWasWrong) {
  Script script;
  std::string error;
  // Joined as std::string, so a NUL byte in the row survives into the parsed text.
  std::string text = "wait 1\n" + GetParam().line + "\nwait 2\n";
  EXPECT_FALSE(parse(text, "dir/s.cesim", script, error));
  EXPECT_EQ(error, "dir/s.cesim:2: " + GetParam().message);
}

// Columns start at 1 and count characters, not bytes: in the row with a check mark, its three
// bytes take column 10 alone and the bad byte is at 11. Comments are checked as well, as the NUL
// at column 19 shows. C0 AF is an overlong form, ED A0 80 encodes a surrogate, and FF never occurs
// in UTF-8. A doubled backslash is refused at the start, middle or end of a key.
INSTANTIATE_TEST_SUITE_P(
    Lines, UnfaithfulText,
    testing::Values(
        Unfaithful{"run \"\\Storage Card\\Setup\\Norvik.exe\0x\""s,
                   "expected text, found a NUL byte at column 36"},
        Unfaithful{"shot a\0b.png"s, "expected text, found a NUL byte at column 7"},
        Unfaithful{"wait 1 # a comment\0"s, "expected text, found a NUL byte at column 19"},
        Unfaithful{"reg HKLM\\Caf\xE9 x dword:1",
                   "expected UTF-8 text, found the byte 0xE9 at column 13"},
        Unfaithful{"reg HKLM\\\xE2\x9C\x93\xC3 x dword:1",
                   "expected UTF-8 text, found the byte 0xC3 at column 11"},
        Unfaithful{"click \xC0\xAF", "expected UTF-8 text, found the byte 0xC0 at column 7"},
        Unfaithful{"click \xED\xA0\x80", "expected UTF-8 text, found the byte 0xED at column 7"},
        Unfaithful{"click OK\xFF", "expected UTF-8 text, found the byte 0xFF at column 9"},
        Unfaithful{"\xEF\xBB\xBFwait 1",
                   "expected text, found a byte order mark (U+FEFF, invisible) at column 1"},
        Unfaithful{"click O\xEF\xBB\xBFK",
                   "expected text, found a byte order mark (U+FEFF, invisible) at column 8"},
        Unfaithful{"reg HKLM\\\\A x dword:1",
                   "reg: expected one backslash between the names of a key, found \"HKLM\\\\A\""},
        Unfaithful{"reg HKLM\\A\\\\",
                   "reg: expected one backslash between the names of a key, found \"HKLM\\A\\\\\""},
        Unfaithful{"reg-delete HKCU\\\\A",
                   "reg-delete: expected one backslash between the names of a key, found "
                   "\"HKCU\\\\A\""},
        Unfaithful{"expect reg HKLM\\\\A Index dword:1",
                   "expect: expected one backslash between the names of a key, found "
                   "\"HKLM\\\\A\""}));

// Only at the very start of the text is the mark dropped; the table above refuses it at the start
// of a later line.
TEST(ScenarioParser, ALeadingByteOrderMarkIsNotPartOfTheFirstLine) {
  Script script;
  std::string error;
  ASSERT_TRUE(parse("\xEF\xBB\xBFwait 10\nwait 20\n", "s", script, error)) << error;
  ASSERT_EQ(script.lines.size(), 2u);
  EXPECT_EQ(script.lines[0].text, "wait 10");
  EXPECT_EQ(show(script.lines[0].command), "wait 10");
}

// Mixes both line endings and leaves the last line without one. Skipped lines still count, so plug
// is number 4 and unplug number 5. The stored text has lost the comment, the blanks before it and
// the carriage return.
TEST(ScenarioParser, SkipsBlankAndCommentLinesAndKeepsLineNumbers) {
  Script script;
  std::string error;
  ASSERT_TRUE(parse("# a scenario\r\n\r\n  \t\nplug 7643 1  # the controller\r\nunplug", "s",
                    script, error))
      << error;
  ASSERT_EQ(script.lines.size(), 2u);
  EXPECT_EQ(script.lines[0].number, 4);
  EXPECT_EQ(script.lines[0].text, "plug 7643 1");
  EXPECT_EQ(script.lines[1].number, 5);
  EXPECT_EQ(script.fileName, "s");
}

// Nothing to run is a success, not an error.
TEST(ScenarioParser, AnEmptyScenarioHasNoLines) {
  Script script;
  std::string error;
  EXPECT_TRUE(parse("", "s", script, error));
  EXPECT_TRUE(script.lines.empty());
}

// Both lines are wrong in the same way, so the number in the message tells which of them was
// reported.
TEST(ScenarioParser, StopsAtTheFirstBadLine) {
  Script script;
  std::string error;
  EXPECT_FALSE(parse("touch 1\ntouch 2\n", "s", script, error));
  EXPECT_EQ(error, "s:1: touch: expected Y");
}

TEST(ScenarioParser, SurvivesBinaryNoise) {
  std::string noise;
  // 7919 is odd, so the products run through all 256 byte values in each block of 256, starting
  // with a NUL. The parser has to answer with an ordinary error that names the file.
  for (int i = 0; i < 4096; ++i) noise.push_back(static_cast<char>((i * 7919) % 256));
  Script script;
  std::string error;
  EXPECT_FALSE(parse(noise, "noise", script, error));
  EXPECT_EQ(error.rfind("noise:", 0), 0u) << error;
}

// What a recording writes of the window's inputs reads back as the same inputs.
TEST(ScenarioParser, TheWindowsInputsReadBackAsWritten) {
  using Kind = WindowInput::Kind;
  // The two positions are opposite corners of a 640x480 screen, the keys are Shift, Esc, Q and
  // F12, and the file name has a blank in it. The kind open is left out because the loop puts a
  // time before each input, and open is refused with one.
  const WindowInput inputs[] = {{Kind::press, 0, 479, 0, {}},  {Kind::move, 639, 0, 0, {}},
                                {Kind::release, 0, 0, 0, {}},  {Kind::keyDown, 0, 0, 0x10, {}},
                                {Kind::keyUp, 0, 0, 0x1B, {}}, {Kind::keyDown, 0, 0, 'Q', {}},
                                {Kind::keyUp, 0, 0, 0x7B, {}}, {Kind::shot, 0, 0, 0, "s 1.png"},
                                {Kind::quit, 0, 0, 0, {}}};
  for (const WindowInput& input : inputs) {
    Script script;
    std::string error;
    const std::string line = "at 1 window: " + windowInputText(input);
    ASSERT_TRUE(parse(line, "r", script, error)) << line << ": " << error;
    // Both sides go through show, so a field is compared only if show prints it; a new field of
    // WindowInput has to be added there.
    EXPECT_EQ(show(script.lines[0].command), show(Command(input))) << line;
  }
}

// A huge word comes back in an error as its start and its length, not whole.
TEST(ScenarioParser, AnErrorQuotesAHugeWordByItsStart) {
  Script script;
  std::string error;
  // The long word stands once as the command, once as a number and once as a key name, each of
  // which has its own message.
  for (const std::string& line : {std::string(8 << 20, 'x'), "wait " + std::string(1 << 20, '9'),
                                  "key " + std::string(100, 'k')}) {
    EXPECT_FALSE(parse(line, "s", script, error));
    EXPECT_LT(error.size(), 200u) << error.substr(0, 300);
    // The next search starts here, so it looks at the quoted word and not at the words of the
    // message before it.
    const size_t quote = error.find("found \"");
    ASSERT_NE(quote, std::string::npos) << error.substr(0, 300);
    // The expected length is that of the last word: for "wait " and 1048576 digits it is 1048581 -
    // 4 - 1 = 1048576. The first line has no blank, so rfind gives npos, the largest size_t; the
    // unsigned arithmetic wraps round and leaves the whole size of the line, 8388608.
    EXPECT_NE(error.find("...\" (" + std::to_string(line.size() - line.rfind(' ') - 1) + " bytes)",
                         quote),
              std::string::npos)
        << error;
  }
}

}  // namespace
}  // namespace ce::scenario
