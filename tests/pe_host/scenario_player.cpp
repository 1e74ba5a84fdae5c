#include "scenario_player.h"

#include <windows.h>

#include <device/faults.h>
#include <device/panel_model.h>
#include <device/touch_controller.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "ce_behaviour.h"
#include "device_clock.h"
#include "device_manager.h"
#include "host_log.h"
#include "text.h"
#include "usb_stack.h"
#include "window_lines.h"

namespace pe_host {
namespace {

constexpr uint64_t kPanelSeed = 1;  // as cesim: the same noise at every run
constexpr int64_t kAfterLiftUs = 20000;
constexpr DWORD kSettleLimitMs = 60000;
constexpr int64_t kHostStepUs = 10000;
constexpr long kDragMs = 300;
constexpr long kDragStepMs = 5;
// The count DeviceIoControl leaves alone on some paths shows as "untouched", as in cesim.
constexpr DWORD kUntouched = 0xA5A5A5A5;

}  // namespace

// Words, a quoted one with its blanks (quotes dropped).
std::vector<std::string> words(const std::string& line) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
      ++i;
    } else if (line[i] == '"') {
      const size_t end = line.find('"', i + 1);
      if (end == std::string::npos) throw BadLine("a quote is not closed");
      out.push_back(line.substr(i + 1, end - i - 1));
      i = end + 1;
    } else {
      size_t end = line.find_first_of(" \t\r", i);
      if (end == std::string::npos) end = line.size();
      out.push_back(line.substr(i, end - i));
      i = end;
    }
  }
  return out;
}

long number(const std::string& text, int base) {
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, base);
  if (text.empty() || *end != '\0') throw BadLine("\"" + text + "\" is not a number");
  return value;
}

namespace {

std::vector<uint8_t> hexBytes(const std::string& text) {
  std::vector<uint8_t> bytes;
  if (text == "-") return bytes;
  if (text.size() % 2) throw BadLine("\"" + text + "\" is not whole bytes of hex");
  for (size_t i = 0; i < text.size(); i += 2)
    bytes.push_back(static_cast<uint8_t>(number(text.substr(i, 2), 16)));
  return bytes;
}

}  // namespace

Player::Player(bool followsHostTime) : followsHostTime_(followsHostTime) {
  if (followsHostTime_) {
    screenWidth_ = GetSystemMetrics(SM_CXSCREEN);
    screenHeight_ = GetSystemMetrics(SM_CYSCREEN);
  }
}

Player::~Player() = default;

void Player::settle() {
  const DWORD start = GetTickCount();
  for (;;) {
    clock::settle();
    if (UsbStack::instance().quiet()) return;
    if (GetTickCount() - start > kSettleLimitMs)
      throw std::runtime_error("the device did not come to rest within 60 s");
    Sleep(1);
  }
}

void Player::pass(int64_t us) {
  if (!followsHostTime_) {
    advanceBy(us);
    return;
  }
  // Beside a running program: device time follows the host's, in the controller's steps.
  const DWORD start = GetTickCount();
  int64_t passed = 0;
  while (passed < us) {
    Sleep(static_cast<DWORD>(kHostStepUs / 1000));
    const int64_t now = int64_t{GetTickCount() - start} * 1000;
    advanceBy(std::min(now, us) - passed);
    passed = std::min(now, us);
  }
}

void Player::advanceBy(int64_t us) {
  const int64_t target = clock::nowUs() + us;
  const uint64_t order = clock::beginWait();
  for (;;) {
    settle();
    const clock::WakeUp next = clock::nextWakeUp();
    // At the target, the model's waits begun before the player's run first.
    if (next.us > target || (next.us == target && next.order > order)) {
      clock::moveTo(target);
      return;
    }
    clock::moveTo(next.us);
  }
}

namespace {

HKEY rootOf(std::string& key) {
  const std::string root = "HKEY_LOCAL_MACHINE\\";
  if (key.compare(0, root.size(), root) != 0)
    throw BadLine("the host knows keys under HKEY_LOCAL_MACHINE only");
  key = key.substr(root.size());
  return HKEY_LOCAL_MACHINE;
}

}  // namespace

void Player::reg(const std::vector<std::string>& w) {
  if (w.size() != 2 && w.size() != 4) throw BadLine("reg KEY [NAME VALUE]");
  std::string path = w[1];
  HKEY root = rootOf(path);
  HKEY key;
  if (ceRegCreateKeyExW(root, wide(path).c_str(), 0, nullptr, 0, 0, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    throw BadLine("the key cannot be made");
  LONG rc = ERROR_SUCCESS;
  if (w.size() == 4) {
    const std::wstring name = wide(w[2]);
    if (w[3].compare(0, 6, "dword:") == 0) {
      const DWORD value = static_cast<DWORD>(std::strtoul(w[3].c_str() + 6, nullptr, 16));
      rc = RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                          sizeof value);
    } else {
      const std::wstring text = wide(w[3]);
      rc = RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    }
  }
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS)
    throw BadLine("the value cannot be written (error " + std::to_string(rc) + ")");
}

void Player::regDelete(const std::vector<std::string>& w) {
  if (w.size() != 2 && w.size() != 3) throw BadLine("reg-delete KEY [NAME]");
  std::string path = w[1];
  HKEY root = rootOf(path);
  if (w.size() == 2) {
    RegDeleteTreeW(root, wide(path).c_str());
    RegDeleteKeyW(root, wide(path).c_str());
    return;
  }
  HKEY key;
  if (ceRegOpenKeyExW(root, wide(path).c_str(), 0, 0, &key) != ERROR_SUCCESS) return;
  RegDeleteValueW(key, wide(w[2]).c_str());
  RegCloseKey(key);
}

void Player::plug(const std::vector<std::string>& w) {
  if (w.size() < 3) throw BadLine("plug VID PID [FAULT ...]");
  if (UsbStack::instance().plugged()) throw BadLine("a controller is plugged already");
  ce::device::ControllerConfig config;
  config.vendor = static_cast<uint16_t>(number(w[1]));
  config.product = static_cast<uint16_t>(number(w[2]));
  for (size_t i = 3; i < w.size(); ++i) {
    std::string error;
    if (!ce::device::parseFault(w[i], config.faults, error)) throw BadLine(error);
  }
  config.panel = panel_;
  config.screenWidth = screenWidth_;
  config.screenHeight = screenHeight_;
  config.seed = kPanelSeed;
  std::string error;
  controller_.reset();  // the last one's thread ends first, as in cesim at its unplug
  controller_ = ce::device::TouchController::create(config, error);
  if (!controller_) throw BadLine(error);
  UsbStack::instance().plug(controller_);
}

void Player::ioctl(const std::vector<std::string>& w) {
  if (w.size() < 3 || w.size() > 5) throw BadLine("ioctl DEV CODE [IN] [OUTLEN]");
  const std::string device = w[1];
  const DWORD code = static_cast<DWORD>(number(w[2]));
  std::vector<uint8_t> in = w.size() > 3 ? hexBytes(w[3]) : std::vector<uint8_t>();
  std::vector<uint8_t> out(w.size() > 4 ? static_cast<size_t>(number(w[4])) : 0);
  SetLastError(0);
  HANDLE handle = openStreamDevice(wide(device));
  if (handle == INVALID_HANDLE_VALUE) {
    logLine("ioctl", device + " open failed error=" + std::to_string(GetLastError()));
    return;
  }
  DWORD bytes = kUntouched;
  SetLastError(0);
  const BOOL ret =
      streamIoControl(handle, code, in.empty() ? nullptr : in.data(), static_cast<DWORD>(in.size()),
                      out.empty() ? nullptr : out.data(), static_cast<DWORD>(out.size()), &bytes);
  const DWORD error = GetLastError();
  closeStreamDevice(handle);
  logLine("ioctl", device + " code=" + std::to_string(code) +
                       " in=" + packedHex(in.data(), in.size()) + " ret=" + std::to_string(ret) +
                       " bytes=" + (bytes == kUntouched ? "untouched" : std::to_string(bytes)) +
                       " out=" + packedHex(out.data(), out.size()) +
                       " error=" + std::to_string(error));
}

void Player::pen(const std::string& verb, const std::vector<std::string>& w) {
  if (!controller_ || !UsbStack::instance().plugged())
    throw BadLine("the host plays the pen on a plugged controller only");
  auto pixel = [&](size_t i, int limit) {
    return std::clamp(static_cast<int>(number(w[i])), 0, limit - 1);
  };
  if (verb == "touch") {
    if (w.size() != 3 && w.size() != 4) throw BadLine("touch X Y [MS]");
    controller_->penDown(pixel(1, screenWidth_), pixel(2, screenHeight_));
    pass((w.size() == 4 ? number(w[3]) : 100) * 1000);
    liftPen();
  } else if (verb == "drag") {
    if (w.size() != 5 && w.size() != 6) throw BadLine("drag X1 Y1 X2 Y2 [MS]");
    const int x1 = pixel(1, screenWidth_), y1 = pixel(2, screenHeight_);
    const int x2 = pixel(3, screenWidth_), y2 = pixel(4, screenHeight_);
    const long ms = w.size() == 6 ? number(w[5]) : kDragMs;
    controller_->penDown(x1, y1);
    // Straight from 1 to 2 in steps of 5 ms, as cesim's drag.
    const long steps = std::max(1L, ms / kDragStepMs);
    for (long i = 1; i <= steps; ++i) {
      pass(int64_t{ms / steps} * 1000);
      const double t = static_cast<double>(i) / steps;
      controller_->penMove(static_cast<int>(std::lround(x1 + t * (x2 - x1))),
                           static_cast<int>(std::lround(y1 + t * (y2 - y1))));
    }
    liftPen();  // a press before stays held for its release, as in cesim
  } else if (verb == "press") {
    if (w.size() != 3) throw BadLine("press X Y");
    controller_->penDown(pixel(1, screenWidth_), pixel(2, screenHeight_));
    penHeld_ = true;
  } else if (verb == "move") {
    if (w.size() != 3) throw BadLine("move X Y");
    if (penHeld_) controller_->penMove(pixel(1, screenWidth_), pixel(2, screenHeight_));
  } else {
    if (w.size() != 1) throw BadLine("release");
    if (!penHeld_) return;
    penHeld_ = false;
    liftPen();
  }
}

void Player::penDown(int x, int y) {
  if (!controller_ || !UsbStack::instance().plugged())
    throw BadLine("the host plays the pen on a plugged controller only");
  controller_->penDown(x, y);
}

void Player::liftPen() {
  controller_->penUp();
  pass(kAfterLiftUs);
}

void Player::play(const std::vector<std::string>& w) {
  const std::string& verb = w[0];
  if (verb.compare(0, 6, "expect") == 0 || verb == "print") return;
  settle();
  if (verb == "reg") {
    reg(w);
  } else if (verb == "reg-delete") {
    regDelete(w);
  } else if (verb == "panel") {
    if (w.size() != 2 && w.size() != 4) throw BadLine("panel PROFILE [noise N]");
    std::optional<ce::device::PanelProfile> profile = ce::device::panelProfile(w[1]);
    if (!profile) throw BadLine("expected a panel profile (ideal, typical, warped)");
    if (w.size() == 4) profile->noise = std::strtod(w[3].c_str(), nullptr);
    panel_ = *profile;
  } else if (verb == "plug") {
    plug(w);
  } else if (verb == "unplug") {
    UsbStack::instance().unplug();
  } else if (verb == "wait") {
    if (w.size() != 2) throw BadLine("wait MS");
    pass(number(w[1]) * 1000);
  } else if (verb == "ioctl") {
    ioctl(w);
  } else if (verb == "touch" || verb == "drag" || verb == "press" || verb == "move" ||
             verb == "release") {
    pen(verb, w);
  } else if (followsHostTime_ && playWindowLine(*this, w)) {
  } else {
    throw BadLine("the host does not play \"" + verb + "\" lines");
  }
  settle();
}

void Player::end() {
  settle();
  logAfterScenario();
  if (UsbStack::instance().plugged()) UsbStack::instance().unplug();
  controller_.reset();
}

bool Player::open(const std::string& file) {
  file_ = file;
  in_.open(file);
  if (!in_) {
    std::fprintf(stderr, "pe_host: %s: cannot be read\n", file.c_str());
    return false;
  }
  // The registry of the prefix: what an earlier run left of the client keys goes first.
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Drivers\\USB\\LoadClients");
  return true;
}

int Player::playUntil(const std::string& stop) {
  std::string line;
  try {
    while (std::getline(in_, line)) {
      ++lineNumber_;
      std::vector<std::string> w = words(line);
      if (w.empty() || w[0][0] == '#') continue;
      if (w[0] == stop) return 0;
      play(w);
    }
    end();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "pe_host: %s:%d: %s\n", file_.c_str(), lineNumber_, e.what());
    return 2;
  }
  return 0;
}

int playScenario(const std::string& file) {
  Player player(false);
  if (!player.open(file)) return 2;
  return player.playUntil("");
}

}  // namespace pe_host
