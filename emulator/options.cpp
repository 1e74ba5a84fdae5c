#include "options.h"

#include <charconv>

namespace ce::cesim {

const char* const kUsage =
    "usage: cesim [--image DIR] [--state DIR] [--screen WxH] [--no-taskbar] [--speed X]\n"
    "             [--trace FILE] [--pcap FILE] [--out DIR] [--window] [SCENARIO | -]\n";

namespace {

constexpr int kMinSide = 64;
constexpr int kMaxSide = 4096;
constexpr double kMaxSpeed = 10000;

// from_chars takes no leading space or plus sign, and the end check refuses leftovers: "640px"
// fails, though value is 640 by then.
bool parseInt(std::string_view s, int& value) {
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  return !s.empty() && ec == std::errc() && end == s.data() + s.size();
}

// "640x480" splits at index 3 into 640 and 480. The limits themselves are allowed: 64x4096 passes,
// 63x480 does not.
bool parseScreen(std::string_view s, int& width, int& height) {
  size_t x = s.find('x');
  return x != std::string_view::npos && parseInt(s.substr(0, x), width) &&
         parseInt(s.substr(x + 1), height) && width >= kMinSide && width <= kMaxSide &&
         height >= kMinSide && height <= kMaxSide;
}

bool parseSpeed(std::string_view s, double& speed) {
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), speed);
  return !s.empty() && ec == std::errc() && end == s.data() + s.size() && speed > 0 &&
         speed <= kMaxSpeed;
}

}  // namespace

bool parseOptions(const std::vector<std::string>& args, const std::filesystem::path& defaultImage,
                  Options& options, std::string& error) {
  options = Options{};
  options.image = defaultImage;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::optional<std::string> inlineValue;
    if (name.starts_with("--") && name.find('=') != std::string::npos) {
      inlineValue = name.substr(name.find('=') + 1);
      name = name.substr(0, name.find('='));
    }
    auto value = [&]() -> std::optional<std::string> {
      if (inlineValue) return inlineValue;
      if (i + 1 < args.size()) return args[++i];
      return std::nullopt;
    };
    auto flag = [&](bool& target) {
      if (inlineValue) {
        error = "cesim: " + name + " takes no value";
        return false;
      }
      target = true;
      return true;
    };
    bool needsValue = name == "--image" || name == "--state" || name == "--screen" ||
                      name == "--speed" || name == "--trace" || name == "--pcap" || name == "--out";
    std::optional<std::string> v;
    if (needsValue) {
      v = value();
      if (!v || v->empty()) {
        error = "cesim: " + name + " needs a value";
        return false;
      }
    }
    if (name == "--image") {
      options.image = *v;
    } else if (name == "--state") {
      options.state = *v;
    } else if (name == "--screen") {
      if (!parseScreen(*v, options.width, options.height)) {
        error = "cesim: --screen expects WxH (each " + std::to_string(kMinSide) + " to " +
                std::to_string(kMaxSide) + "), found \"" + *v + "\"";
        return false;
      }
    } else if (name == "--speed") {
      if (!parseSpeed(*v, options.speed)) {
        error = "cesim: --speed expects a number above 0 (at most 10000), found \"" + *v + "\"";
        return false;
      }
    } else if (name == "--trace") {
      options.trace = *v;
    } else if (name == "--pcap") {
      options.pcap = *v;
    } else if (name == "--out") {
      options.out = *v;
    } else if (name == "--no-taskbar") {
      bool noTaskbar = false;
      if (!flag(noTaskbar)) return false;
      options.taskbar = false;
    } else if (name == "--window") {
      if (!flag(options.window)) return false;
    } else if (name == "--help" || name == "-h") {
      options.help = true;
    } else if (name.starts_with("-") && name != "-") {
      error = "cesim: unknown option \"" + name + "\"";
      return false;
    } else if (options.scenario) {
      error = "cesim: one scenario only, found \"" + *options.scenario + "\" and \"" + name + "\"";
      return false;
    } else {
      options.scenario = name;
    }
  }
  if (!options.help && !options.scenario && !options.window) {
    error = "cesim: expected a scenario file, - for standard input, or --window";
    return false;
  }
  return true;
}

}  // namespace ce::cesim
