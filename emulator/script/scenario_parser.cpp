#include "script/scenario_parser.h"

#include <cctype>
#include <charconv>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>

#include <ce/utf8.h>

#include "script/excerpt.h"
#include "script/key_names.h"
#include "script/line_cursor.h"
#include "script/lower_case.h"

namespace ce::scenario {
namespace {

constexpr uint32_t kMaxMs = 3'600'000;        // an hour of device time
constexpr int64_t kMaxDeviceMs = UINT32_MAX;  // GetTickCount's range
constexpr int kMaxPixel = 32767;
// Bounds both the input bytes and the output length of `ioctl`.
constexpr uint32_t kMaxBuffer = 65536;
constexpr std::string_view kKeyForm = "a key like HKEY_LOCAL_MACHINE\\Drivers\\...";
constexpr std::string_view kValueForm = "a value: dword:N (hex) or \"text\"";
// U+FEFF in UTF-8. parse drops one at the start of the text; anywhere else unfaithfulText refuses
// it.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// What in a line would reach the device other than as written: a NUL byte ends a platform
// string, malformed UTF-8 would become U+FFFD, and a byte order mark is invisible. Empty
// when there is none; columns count characters from 1.
std::string unfaithfulText(std::string_view line) {
  for (int column = 1; !line.empty(); ++column) {
    const auto lead = static_cast<unsigned char>(line.front());
    std::optional<char32_t> c = ce::text::takeCodePoint(line);
    std::string at = " at column " + std::to_string(column);
    if (!c) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02X", lead);
      return "expected UTF-8 text, found the byte " + std::string(hex) + at;
    }
    if (*c == 0) return "expected text, found a NUL byte" + at;
    if (*c == 0xFEFF) return "expected text, found a byte order mark (U+FEFF, invisible)" + at;
  }
  return {};
}

// A word of the line as an error quotes it: whole when short, else its start and its length,
// so that a huge line does not come back whole.
std::string quoted(std::string_view word) {
  // The same limit goes to excerpt, so a word of 60 bytes comes back whole and one of 61 is cut
  // and gets its length.
  constexpr size_t kShown = 60;
  const std::string shown = excerpt(word, kShown);
  if (word.size() <= kShown) return "\"" + shown + "\"";
  return "\"" + shown + "\" (" + std::to_string(word.size()) + " bytes)";
}

// Every name between backslashes has at least one character: "HKLM\\A" is not "HKLM\A".
bool hasEmptyName(std::string_view path) {
  return path.empty() || path.front() == '\\' || path.back() == '\\' ||
         path.find("\\\\") != std::string_view::npos;
}

// The 0x prefix does not count as digits, so "0xFFFF" passes a limit of 4. Limits of at most 8
// keep the number within 32 bits. Use `value` only after true: "12g" may leave 0x12 in it and
// still return false.
bool parseHex(std::string_view s, size_t maxDigits, uint32_t& value) {
  if (s.size() > 2 && (s.substr(0, 2) == "0x" || s.substr(0, 2) == "0X")) s.remove_prefix(2);
  if (s.empty() || s.size() > maxDigits) return false;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, 16);
  return ec == std::errc() && end == s.data() + s.size();
}

// Reads the arguments of one line and keeps the first complaint.
class Arguments {
 public:
  Arguments(std::string_view line, std::string command) : cursor_(line), command_(command) {}

  // Also false after a complaint, so readers skip their optional arguments and loops over them
  // end.
  bool more() { return error_.empty() && !cursor_.atEnd(); }
  const std::string& error() const { return error_; }

  // Returns nullopt so that a reader can complain and leave in one statement. Later complaints are
  // dropped, since they tend to follow from the first. An argument that is missing has no `found`
  // part: "touch: expected X (0 to 32767), found \"abc\"" has one.
  std::nullopt_t fail(std::string_view what, std::string_view found = {}) {
    if (error_.empty()) {
      error_ = command_ + ": expected " + std::string(what);
      if (!found.empty()) error_ += ", found " + quoted(found);
    }
    return std::nullopt;
  }

  std::optional<Word> word(std::string_view what) {
    if (!error_.empty()) return std::nullopt;
    std::optional<Word> w = cursor_.word();
    // A malformed quote is the more exact complaint, so it goes before the caller's description of
    // the argument.
    if (!w) return fail(cursor_.error().empty() ? what : cursor_.error());
    return w;
  }

  // Takes all that is left of the line, so it has to be a command's last argument.
  std::optional<std::string> text(std::string_view what) {
    if (!error_.empty()) return std::nullopt;
    std::string t = cursor_.text();
    if (t.empty()) return fail(what);
    return t;
  }

  template <typename T>
  std::optional<T> decimal(std::string_view what, T min, T max) {
    std::optional<Word> w = word(what);
    if (!w) return std::nullopt;
    const std::string& s = w->text;
    T value{};
    // from_chars skips no blanks and takes no plus sign, nor a minus for unsigned types. A number
    // too large for T sets ec, so it is refused and does not wrap.
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size() || value < min ||
        value > max) {
      return fail(
          std::string(what) + " (" + std::to_string(min) + " to " + std::to_string(max) + ")", s);
    }
    return value;
  }

  template <typename T>
  std::optional<T> decimalOr(std::string_view what, T min, T max, T fallback) {
    // The fallback is for an argument left out. After an earlier complaint the result is empty
    // instead, so that the reader still fails.
    if (!more()) return error_.empty() ? std::optional<T>(fallback) : std::nullopt;
    return decimal(what, min, max);
  }

  std::optional<double> real(std::string_view what) {
    std::optional<Word> w = word(what);
    if (!w) return std::nullopt;
    const std::string& s = w->text;
    double value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // Written as !(value >= 0) to refuse NaN too, which from_chars can read and which `value < 0`
    // would let through. The upper bound refuses infinity.
    if (ec != std::errc() || end != s.data() + s.size() || !(value >= 0) || value > 1e6) {
      return fail(std::string(what) + " (a number, 0 or more)", s);
    }
    return value;
  }

  std::optional<uint32_t> hex(std::string_view what, size_t maxDigits) {
    std::optional<Word> w = word(what);
    if (!w) return std::nullopt;
    uint32_t value = 0;
    if (!parseHex(w->text, maxDigits, value)) {
      return fail(std::string(what) + " (hex, at most " + std::to_string(maxDigits) + " digits)",
                  w->text);
    }
    return value;
  }

  std::optional<std::vector<uint8_t>> bytes(std::string_view what) {
    std::optional<Word> w = word(what);
    if (!w) return std::nullopt;
    std::vector<uint8_t> out;
    // A dash stands for no bytes, so that an output length can follow: `ioctl UTP1: 5 - 16`.
    if (w->text == "-") return out;
    const std::string& s = w->text;
    // Two digits make a byte: "0701" gives 07 and 01. An odd count is refused, not padded.
    bool good = !s.empty() && s.size() % 2 == 0 && s.size() / 2 <= kMaxBuffer;
    for (size_t i = 0; good && i < s.size(); i += 2) {
      uint32_t b = 0;
      good = parseHex(std::string_view(s).substr(i, 2), 2, b);
      // After a bad pair this adds a meaningless byte, but the loop ends and the whole vector is
      // discarded.
      out.push_back(static_cast<uint8_t>(b));
    }
    if (!good) return fail(std::string(what) + " (hex bytes like 0701, or -)", s);
    return out;
  }

  std::optional<RegKey> key() {
    std::optional<Word> w = word(kKeyForm);
    if (!w) return std::nullopt;
    static const std::map<std::string, RegRoot> kRoots{
        {"hkey_local_machine", RegRoot::localMachine},
        {"hklm", RegRoot::localMachine},
        {"hkey_current_user", RegRoot::currentUser},
        {"hkcu", RegRoot::currentUser},
        {"hkey_classes_root", RegRoot::classesRoot},
        {"hkcr", RegRoot::classesRoot},
        {"hkey_users", RegRoot::users},
        {"hku", RegRoot::users}};
    const std::string& s = w->text;
    // Without a backslash the whole word is looked up as the root and the path stays empty, so a
    // root alone is refused as a key.
    size_t slash = s.find('\\');
    auto root = kRoots.find(lowerCase(s.substr(0, slash)));
    std::string path = slash == std::string::npos ? "" : s.substr(slash + 1);
    if (root == kRoots.end() || path.empty()) return fail(kKeyForm, s);
    // One trailing backslash goes, no more: `HKLM\A\\` still ends in one and is refused below.
    if (path.back() == '\\') path.pop_back();  // "HKLM\A\" names HKLM\A
    if (hasEmptyName(path)) return fail("one backslash between the names of a key", s);
    return RegKey{root->second, path};
  }

  std::optional<RegValue> value() {
    std::optional<Word> w = word(kValueForm);
    if (!w) return std::nullopt;
    // Quotes decide the type: "dword:10" in quotes is text, while bare dword:10 is the number 16.
    if (w->quoted) return RegValue{false, 0, w->text};
    uint32_t n = 0;
    if (lowerCase(w->text).starts_with("dword:") &&
        parseHex(std::string_view(w->text).substr(6), 8, n)) {
      return RegValue{true, n, ""};
    }
    return fail(kValueForm, w->text);
  }

  // True only when nothing is left and nothing went wrong before; leftover words become the
  // complaint.
  bool end() {
    if (!error_.empty()) return false;
    if (cursor_.atEnd()) return true;
    fail("the end of the line", cursor_.text());
    return false;
  }

 private:
  LineCursor cursor_;
  std::string command_;
  std::string error_;
};

// A command's reader: fills `command` from the arguments, or leaves a complaint in them.
using Reader = std::function<std::optional<Command>(Arguments&)>;

// The common end of the readers: wraps the finished command, unless it is missing or words are
// left on the line.
template <typename T>
std::optional<Command> done(Arguments& a, std::optional<T> command) {
  if (!command || !a.end()) return std::nullopt;
  return Command(std::move(*command));
}

// Each reader takes its arguments in order; the first missing or bad one ends it.
std::optional<Command> readReg(Arguments& a) {
  Reg r;
  auto key = a.key();
  if (!key) return std::nullopt;
  r.key = *key;
  // A key alone is complete and leaves name and value unset; a name without a value is an error.
  if (a.more()) {
    auto name = a.word("a value name");
    auto value = a.value();
    // Reading both before testing is harmless: once the name has failed, value() returns at once
    // and the first complaint stands. Other readers rely on this too.
    if (!name || !value) return std::nullopt;
    r.name = name->text;
    r.value = *value;
  }
  return done(a, std::optional(r));
}

std::optional<Command> readRegDelete(Arguments& a) {
  RegDelete r;
  auto key = a.key();
  if (!key) return std::nullopt;
  r.key = *key;
  // Without a name the command means the whole key.
  if (a.more()) {
    auto name = a.word("a value name");
    if (!name) return std::nullopt;
    r.name = name->text;
  }
  return done(a, std::optional(r));
}

// For commands whose one argument is the rest of the line, so paths with blanks need no quotes. T
// must be constructible from that text in braces.
template <typename T>
std::optional<Command> readText(Arguments& a, std::string_view what) {
  auto path = a.text(what);
  if (!path) return std::nullopt;
  return done(a, std::optional(T{*path}));
}

std::optional<Command> readIoctl(Arguments& a) {
  Ioctl r;
  auto device = a.word("a device like UTP1:");
  // The code is read as decimal, unlike the input bytes, which are hex.
  auto code = a.decimal<uint32_t>("a control code", 0, UINT32_MAX);
  if (!device || !code) return std::nullopt;
  r.device = device->text;
  r.code = *code;
  if (a.more()) {
    auto in = a.bytes("input bytes");
    // Can be given only after the input bytes; 0 when left out.
    auto outLength = a.decimalOr<uint32_t>("an output length", 0, kMaxBuffer, 0);
    if (!in || !outLength) return std::nullopt;
    r.in = *in;
    r.outLength = *outLength;
  }
  return done(a, std::optional(r));
}

std::optional<Command> readPlug(Arguments& a) {
  Plug r;
  auto vendor = a.decimal<uint16_t>("a vendor ID", 0, 65535);
  auto product = a.decimal<uint16_t>("a product ID", 0, 65535);
  if (!vendor || !product) return std::nullopt;
  r.vendor = *vendor;
  r.product = *product;
  // Ends because each word shortens the line and a complaint makes more() false. The fault names
  // are passed on without being checked against a list.
  while (a.more()) {
    auto fault = a.word("a fault");
    if (!fault) return std::nullopt;
    if (fault->quoted || fault->text.empty()) return a.fail("a fault like no-ack", fault->text);
    r.faults.push_back(fault->text);
  }
  return done(a, std::optional(r));
}

std::optional<Command> readPanel(Arguments& a) {
  Panel r;
  auto profile = a.word("a panel profile");
  if (!profile) return std::nullopt;
  r.profile = profile->text;
  // The profile's name is not checked here. Without `noise` the level stays what Panel starts
  // with.
  if (a.more()) {
    auto keyword = a.word("noise");
    if (!keyword) return std::nullopt;
    if (lowerCase(keyword->text) != "noise")
      return a.fail("noise N or the end of the line", keyword->text);
    auto noise = a.real("a noise level");
    if (!noise) return std::nullopt;
    r.noise = *noise;
  }
  return done(a, std::optional(r));
}

// Checks against a fixed bound, not the screen's size, which the parser does not ask for.
std::optional<int> pixel(Arguments& a, std::string_view what) {
  return a.decimal<int>(what, 0, kMaxPixel);
}

std::optional<Command> readTouch(Arguments& a) {
  auto x = pixel(a, "X");
  auto y = pixel(a, "Y");
  // A touch without a time holds the pen for 100 ms.
  auto ms = a.decimalOr<uint32_t>("a hold time in ms", 0, kMaxMs, 100);
  if (!x || !y || !ms) return std::nullopt;
  return done(a, std::optional(Touch{*x, *y, *ms}));
}

std::optional<Command> readDrag(Arguments& a) {
  auto x1 = pixel(a, "X1");
  auto y1 = pixel(a, "Y1");
  auto x2 = pixel(a, "X2");
  auto y2 = pixel(a, "Y2");
  // The default comes from the struct itself, so the language and the code that builds a Drag
  // directly agree.
  auto ms = a.decimalOr<uint32_t>("a duration in ms", 0, kMaxMs, Drag{}.ms);
  if (!x1 || !y1 || !x2 || !y2 || !ms) return std::nullopt;
  return done(a, std::optional(Drag{*x1, *y1, *x2, *y2, *ms}));
}

template <typename T>
std::optional<Command> readPoint(Arguments& a) {
  auto x = pixel(a, "X");
  auto y = pixel(a, "Y");
  if (!x || !y) return std::nullopt;
  return done(a, std::optional(T{*x, *y}));
}

std::optional<Command> readKey(Arguments& a) {
  constexpr std::string_view what = "a key: a letter, Esc, Enter, F4, with Alt+ or Shift+";
  auto w = a.word(what);
  if (!w) return std::nullopt;
  Key k;
  std::string_view rest = w->text;
  // Takes modifiers off the front until the key itself is left: "Alt+Shift+F4" sets alt, then
  // shift, and leaves "F4". Lower-casing keeps the length, so head.size() also fits the original
  // word.
  for (;;) {
    std::string head = lowerCase(rest.substr(0, rest.find('+')));
    // A '+' at the very end is not a separator: "Alt+" stays whole and fails as an unknown key.
    if (rest.find('+') == std::string_view::npos || rest.size() == head.size() + 1) break;
    if (head == "alt" && !k.alt) {
      k.alt = true;
    } else if (head == "shift" && !k.shift) {
      k.shift = true;
    } else {
      // Reached by a repeated modifier, as in "Alt+Alt+X", and by any other prefix, such as
      // "Ctrl+".
      return a.fail(what, w->text);
    }
    rest.remove_prefix(head.size() + 1);
  }
  std::optional<uint8_t> vk = virtualKeyOf(rest);
  if (!vk) return a.fail(what, w->text);
  k.virtualKey = *vk;
  return done(a, std::optional(k));
}

// One physical key without prefixes: recorded key-down and key-up inputs name Shift, Ctrl and Alt
// as keys of their own.
std::optional<uint8_t> oneKey(Arguments& a) {
  constexpr std::string_view what = "a key: a letter, Esc, Enter, F4, Shift, Ctrl, Alt";
  auto w = a.word(what);
  if (!w) return std::nullopt;
  std::optional<uint8_t> vk = virtualKeyOf(w->text);
  if (!vk) return a.fail(what, w->text);
  return vk;
}

std::optional<Command> readCalibrate(Arguments& a) {
  // At least 1: a hold of no time is refused here, though `touch` accepts it.
  auto ms = a.decimalOr<uint32_t>("the longest hold in ms", 1, kMaxMs, Calibrate{}.ms);
  if (!ms) return std::nullopt;
  return done(a, std::optional(Calibrate{*ms}));
}

std::optional<Command> readWait(Arguments& a) {
  auto ms = a.decimal<uint32_t>("a time in ms", 0, kMaxMs);
  if (!ms) return std::nullopt;
  return done(a, std::optional(Wait{*ms}));
}

std::optional<Command> readWaitFor(Arguments& a, bool gone) {
  // Read as one word because a time-out may follow, so a title with blanks needs quotes here;
  // `expect window` takes the rest of the line and does not.
  auto window = a.word("a window title or class");
  auto ms = a.decimalOr<uint32_t>("a time-out in ms", 0, kMaxMs, WaitFor{}.ms);
  if (!window || !ms) return std::nullopt;
  return done(a, std::optional(WaitFor{window->text, *ms, gone}));
}

std::optional<Command> readAccuracy(Arguments& a) {
  // At most 64 a side, which is 4096 grid points.
  auto n = a.decimal<int>("a grid size", 2, 64);
  if (!n) return std::nullopt;
  return done(a, std::optional(Accuracy{*n}));
}

std::optional<Command> readExpect(Arguments& a) {
  constexpr std::string_view what =
      "window, no-window, msgbox, pixel, param, reg, trace, accuracy max or accuracy max-ratio";
  auto kind = a.word(what);
  if (!kind) return std::nullopt;
  // The word after `expect` selects the form, and each branch then reads that form's own
  // arguments.
  std::string k = lowerCase(kind->text);
  if (k == "window" || k == "no-window") {
    auto t = a.text("a window title or class");
    if (!t) return std::nullopt;
    return done(a, std::optional(ExpectWindow{*t, k == "window"}));
  }
  if (k == "msgbox" || k == "trace") {
    auto t = a.text("a text");
    if (!t) return std::nullopt;
    if (k == "msgbox") return done(a, std::optional(ExpectMsgbox{*t}));
    return done(a, std::optional(ExpectTrace{*t}));
  }
  if (k == "pixel") {
    auto x = pixel(a, "X");
    auto y = pixel(a, "Y");
    // Up to six digits, and fewer are read as a plain number: "FF" is 0000FF, blue.
    auto rgb = a.hex("a colour RRGGBB", 6);
    if (!x || !y || !rgb) return std::nullopt;
    return done(a, std::optional(ExpectPixel{*x, *y, *rgb}));
  }
  if (k == "param") {
    auto index = a.hex("a parameter index", 2);
    auto value = a.hex("a parameter value", 4);
    if (!index || !value) return std::nullopt;
    // The casts lose nothing: two hex digits fit in 8 bits and four in 16.
    return done(
        a, std::optional(ExpectParam{static_cast<uint8_t>(*index), static_cast<uint16_t>(*value)}));
  }
  if (k == "reg") {
    // Unlike `reg`, name and value are required here; a key alone cannot be expected.
    auto key = a.key();
    auto name = a.word("a value name");
    auto value = a.value();
    if (!key || !name || !value) return std::nullopt;
    return done(a, std::optional(ExpectReg{*key, name->text, *value}));
  }
  if (k == "accuracy") {
    auto max = a.word("max or max-ratio");
    if (!max) return std::nullopt;
    if (lowerCase(max->text) == "max-ratio") {
      auto ratio = a.real("a ratio");
      if (!ratio) return std::nullopt;
      return done(a, std::optional(ExpectAccuracyRatio{*ratio}));
    }
    if (lowerCase(max->text) != "max") return a.fail("max or max-ratio", max->text);
    auto px = a.real("a distance in pixels");
    if (!px) return std::nullopt;
    return done(a, std::optional(ExpectAccuracyMax{*px}));
  }
  return a.fail(what, kind->text);
}

// Takes no arguments but still goes through done, so `unplug now` is refused.
template <typename T>
Reader noArguments() {
  return [](Arguments& a) { return done(a, std::optional(T{})); };
}

// Every command: how to read it, and its usage for `help`.
struct CommandSpec {
  // Must be in lower case: parse lowers the word it reads, and commandNamed compares exactly.
  const char* name;
  Reader read;
  // A newline in it makes usage() put the meaning on a line of its own.
  const char* syntax;
  const char* meaning;
};

const std::vector<CommandSpec>& commands() {
  static const std::vector<CommandSpec> kCommands{
      {"reg", readReg, "reg KEY [NAME VALUE]", "set a value (dword:N or \"text\"), or create KEY"},
      {"reg-delete", readRegDelete, "reg-delete KEY [NAME]",
       "delete a key with its subkeys, or one value"},
      {"reg-load", [](Arguments& a) { return readText<RegLoad>(a, "a .reg file"); },
       "reg-load FILE", "merge a .reg fragment into the registry, as an image holds it"},
      {"usb-install", [](Arguments& a) { return readText<UsbInstall>(a, "a module path"); },
       "usb-install PATH", "load a driver and call its USBInstallDriver"},
      {"ioctl", readIoctl, "ioctl DEV CODE [IN] [OUTLEN]",
       "a control code on DEV (UTP1:), IN in hex"},
      {"plug", readPlug, "plug VID PID [FAULT ...]", "plug a virtual controller"},
      {"unplug", noArguments<Unplug>(), "unplug", "pull it out"},
      {"panel", readPanel, "panel PROFILE [noise N]",
       "ideal, typical or warped, for the next plug"},
      {"run", [](Arguments& a) { return readText<Run>(a, "a program path"); }, "run PATH",
       "start a program of the image"},
      {"touch", readTouch, "touch X Y [MS]", "pen down at X,Y for MS ms, lifted"},
      {"drag", readDrag, "drag X1 Y1 X2 Y2 [MS]", "pen down at 1, moved to 2 over MS ms, lifted"},
      {"press", readPoint<Press>, "press X Y", "pen (or mouse button) down at X,Y"},
      {"move", readPoint<Move>, "move X Y", "the pen, still down, moves to X,Y"},
      {"release", noArguments<Release>(), "release", "pen (or mouse button) up"},
      {"key", readKey, "key KEY", "a key: a letter, Esc, Enter, F4; Alt+, Shift+"},
      {"click", [](Arguments& a) { return readText<Click>(a, "a button text"); }, "click TEXT",
       "a mouse click on the button with this text"},
      {"calibrate", readCalibrate, "calibrate [MS]",
       "hold the pen on each blinking target until it turns yellow"},
      {"wait", readWait, "wait MS", "let MS ms of device time pass"},
      {"wait-for", [](Arguments& a) { return readWaitFor(a, false); }, "wait-for WINDOW [MS]",
       "until a window with this title or class exists"},
      {"wait-gone", [](Arguments& a) { return readWaitFor(a, true); }, "wait-gone WINDOW [MS]",
       "until it is gone"},
      {"shot", [](Arguments& a) { return readText<Shot>(a, "a PNG file name"); }, "shot FILE",
       "the screen as PNG"},
      {"accuracy", readAccuracy, "accuracy N", "where the touches of an N x N grid land"},
      {"report", [](Arguments& a) { return readText<Report>(a, "a report file name"); },
       "report FILE", "the calibration report and its pictures"},
      {"print", [](Arguments& a) { return readText<Print>(a, "a text"); }, "print TEXT",
       "TEXT on standard output"},
      {"quit", noArguments<Quit>(), "quit", "end the run here, as the end of the scenario does"},
      {"expect", readExpect,
       "expect window T | no-window T | msgbox TEXT | pixel X Y RRGGBB | param IDX VALUE |\n"
       "       reg KEY NAME VALUE | trace TEXT | accuracy max PX | accuracy max-ratio R",
       "what the device must hold now"},
  };
  return kCommands;
}

const CommandSpec* commandNamed(const std::string& name) {
  for (const CommandSpec& c : commands())
    if (name == c.name) return &c;
  return nullptr;
}

// The desktop window's inputs, as a recording writes them after `window:`.
std::optional<Command> readWindowInput(Arguments& a, const std::string& name) {
  using Kind = WindowInput::Kind;
  WindowInput input;
  // These three take no arguments; done refuses any that follow.
  if (name == "open" || name == "release" || name == "quit") {
    input.kind = name == "open" ? Kind::open : name == "release" ? Kind::release : Kind::quit;
  } else if (name == "press" || name == "move") {
    auto x = pixel(a, "X");
    auto y = pixel(a, "Y");
    if (!x || !y) return std::nullopt;
    input = WindowInput{name == "press" ? Kind::press : Kind::move, *x, *y, 0, {}};
  } else if (name == "key-down" || name == "key-up") {
    // Stored as a virtual-key code, so a recording that says "Esc" or "Escape" gives the same
    // input.
    auto vk = oneKey(a);
    if (!vk) return std::nullopt;
    input = WindowInput{name == "key-down" ? Kind::keyDown : Kind::keyUp, 0, 0, *vk, {}};
  } else if (name == "shot") {
    auto file = a.text("a PNG file name");
    if (!file) return std::nullopt;
    input = WindowInput{Kind::shot, 0, 0, 0, *file};
  } else {
    return a.fail("press, move, release, key-down, key-up, shot, quit or open", name);
  }
  return done(a, std::optional(input));
}

// `at S`: seconds of device time to the microsecond, "12.345678".
std::optional<int64_t> deviceTime(std::string_view s) {
  // 4294967 whole seconds, which has seven digits like the length limit below.
  constexpr int64_t kMaxSeconds = kMaxDeviceMs / 1000;
  // Without a dot the whole text is the seconds and the fraction counts as "0"; "12." and ".5" are
  // refused for their empty part.
  const size_t dot = std::min(s.find('.'), s.size());
  std::string_view whole = s.substr(0, dot);
  std::string_view fraction = dot < s.size() ? s.substr(dot + 1) : std::string_view("0");
  int64_t seconds = 0, part = 0;
  // from_chars would accept a minus sign for these signed numbers, so the digits are checked
  // first.
  auto digits = [](std::string_view t) {
    return std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (whole.empty() || whole.size() > 7 || fraction.empty() || fraction.size() > 6 ||
      !digits(whole) || !digits(fraction))
    return {};
  auto [end, ec] = std::from_chars(whole.data(), whole.data() + whole.size(), seconds);
  if (ec != std::errc() || end != whole.data() + whole.size() || seconds > kMaxSeconds) return {};
  auto [fend, fec] = std::from_chars(fraction.data(), fraction.data() + fraction.size(), part);
  if (fec != std::errc() || fend != fraction.data() + fraction.size()) return {};
  // Scales the fraction to microseconds: in "12.5" the 5 grows by five zeros to 500000, which
  // gives 12500000.
  for (size_t digits = fraction.size(); digits < 6; ++digits) part *= 10;
  return seconds * 1'000'000 + part;
}

// The first word when it names where the line came from ("console:3:", "\"a b.cesim:2\":"),
// without its colon; nullopt when the line has none. Takes it off the line.
std::optional<std::string> origin(std::string_view& line) {
  std::string_view word;
  size_t after = 0;
  if (line.starts_with('"')) {
    const size_t close = line.find('"', 1);
    // The colon must follow the closing quote directly; otherwise the quoted word is no origin and
    // the line is left as it is.
    if (close == std::string_view::npos || close + 1 >= line.size() || line[close + 1] != ':')
      return std::nullopt;
    word = line.substr(1, close - 1);
    after = close + 2;
  } else {
    const size_t end = std::min(line.find_first_of(" \t"), line.size());
    // A lone ":" names nothing, and a first word without a colon at its end is the command.
    if (end < 2 || line[end - 1] != ':') return std::nullopt;
    word = line.substr(0, end - 1);
    after = end;
  }
  // Something attached to the colon, as in `"a":b`, means that this is no origin.
  if (after < line.size() && line[after] != ' ' && line[after] != '\t') return std::nullopt;
  line.remove_prefix(std::min(after, line.size()));
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  return std::string(word);
}

// What a line says before its command: its time and its origin. Empty, or the complaint.
std::string readPrefix(std::string_view& line, Line& parsed) {
  // Works on a copy and moves `line` only on success. `at 12.5 console:3: touch 10 20` sets atUs
  // to 12500000 and origin to "console:3", and leaves "touch 10 20". The time has to come before
  // the origin.
  std::string_view rest = line;
  const size_t first = std::min(rest.find_first_of(" \t"), rest.size());
  if (lowerCase(rest.substr(0, first)) == "at") {
    rest.remove_prefix(first);
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
    const size_t end = std::min(rest.find_first_of(" \t"), rest.size());
    parsed.atUs = deviceTime(rest.substr(0, end));
    if (!parsed.atUs) {
      return "at: expected a device time in seconds (like 12.345678), found " +
             quoted(rest.substr(0, end));
    }
    rest.remove_prefix(end);
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
    // A time with nothing after it is an error, not an empty line.
    if (rest.empty()) return "at: expected a line after the time";
  }
  if (std::optional<std::string> from = origin(rest)) {
    parsed.origin = *from;
    if (rest.empty()) return "expected a line after \"" + parsed.origin + ":\"";
  }
  line = rest;
  return {};
}

}  // namespace

std::vector<std::string> usage() {
  constexpr size_t kColumn = 30;
  std::vector<std::string> lines;
  for (const CommandSpec& c : commands()) {
    std::string syntax = c.syntax;
    if (syntax.find('\n') != std::string::npos) {
      lines.push_back(syntax);
      lines.push_back(std::string(kColumn, ' ') + c.meaning);
      continue;
    }
    // Pads to column 30, or one blank past a longer syntax, so that the two texts never touch.
    syntax.resize(std::max(kColumn, syntax.size() + 1), ' ');
    lines.push_back(syntax + c.meaning);
  }
  return lines;
}

// `firstLine` is the number the first line gets in messages and in the Script. The script is
// emptied at the start; after a failure it holds the lines before the bad one, so use it only
// after true.
bool parse(std::string_view text, std::string_view fileName, Script& script, std::string& error,
           int firstLine) {
  script.fileName = std::string(fileName);
  script.lines.clear();
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  int number = firstLine - 1;
  while (!text.empty()) {
    size_t eol = text.find('\n');
    std::string_view raw = text.substr(0, eol);
    // The last line may lack its newline, and a newline at the very end adds no further line.
    text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
    // Counted before blank lines are skipped, so the numbers match what an editor shows.
    ++number;
    std::string where = std::string(fileName) + ":" + std::to_string(number) + ": ";
    // Runs on the raw line, so a bad byte inside a comment is refused too.
    if (std::string unfaithful = unfaithfulText(raw); !unfaithful.empty()) {
      error = where + unfaithful;
      return false;
    }
    std::optional<std::string_view> line = stripComment(raw);
    if (!line) {
      error = where + "expected a closing quote";
      return false;
    }
    if (line->empty()) continue;
    Line parsed;
    parsed.number = number;
    if (std::string problem = readPrefix(*line, parsed); !problem.empty()) {
      error = where + problem;
      return false;
    }
    size_t cut = std::min(line->find_first_of(" \t"), line->size());
    std::string name = lowerCase(line->substr(0, cut));
    // Views the caller's text rather than a copy, and starts at the blank after the command's
    // name.
    Arguments arguments(line->substr(cut), name);
    std::optional<Command> read;
    // Window inputs have their own vocabulary: `press` here becomes a WindowInput, not a Press.
    if (parsed.origin == "window") {
      read = readWindowInput(arguments, name);
      const bool open = read && std::get<WindowInput>(*read).kind == WindowInput::Kind::open;
      // Equal means wrong in both cases: `open` with a time, or another input without one.
      if (read && open == parsed.atUs.has_value()) {
        error = where + (open ? "window: open holds from the start: it takes no time"
                              : "window: expected the time of the input first (at S window: ...)");
        return false;
      }
    } else if (const CommandSpec* command = commandNamed(name)) {
      read = command->read(arguments);
    } else {
      error = where + "expected a command (reg, plug, touch, expect, ...), found " +
              quoted(line->substr(0, cut));
      return false;
    }
    if (!read) {
      // The second wording serves a reader that gave up without leaving a complaint.
      error = where + (arguments.error().empty() ? name + ": bad arguments" : arguments.error());
      return false;
    }
    // The text excludes comment, time and origin but keeps its spelling and case; runLine traces
    // it as it stands.
    parsed.text = std::string(*line);
    parsed.command = std::move(*read);
    script.lines.push_back(std::move(parsed));
  }
  return true;
}

}  // namespace ce::scenario
