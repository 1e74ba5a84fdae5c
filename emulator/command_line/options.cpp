#include "command_line/options.h"

#include <ce/clock.h>

#include <charconv>

namespace ce::cesim {

const char* const kUsage =
    "usage: cesim [--image DIR] [--state DIR] [--screen WxH] [--no-taskbar]\n"
    "             [--clock virtual|real] [--speed X] [--schedule-seed N] [--schedule-stalls]\n"
    "             [--trace FILE] [--pcap FILE] [--out DIR] [--window] [--console]\n"
    "             [--record FILE] [SCENARIO | -]\n";

namespace {

constexpr int kMinSide = 64;
constexpr int kMaxSide = 4096;

bool parseInt(std::string_view s, int& value) {
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  return !s.empty() && ec == std::errc() && end == s.data() + s.size();
}

bool parseScreen(std::string_view s, int& width, int& height) {
  size_t x = s.find('x');
  return x != std::string_view::npos && parseInt(s.substr(0, x), width) &&
         parseInt(s.substr(x + 1), height) && width >= kMinSide && width <= kMaxSide &&
         height >= kMinSide && height <= kMaxSide;
}

bool parseSpeed(std::string_view s, double& speed) {
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), speed);
  return !s.empty() && ec == std::errc() && end == s.data() + s.size() &&
         speed >= ce::clock::kMinSpeed && speed <= ce::clock::kMaxSpeed;
}

bool parseSeed(std::string_view s, uint64_t& seed) {
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), seed);
  return !s.empty() && ec == std::errc() && end == s.data() + s.size();
}

// The shortest text that reads back as the same double.
std::string exactNumber(double value) {
  char text[64];
  auto [end, ec] = std::to_chars(text, text + sizeof text, value);
  return std::string(text, end);
}

std::string number(double value) {
  std::string text = std::to_string(value);
  text.erase(text.find_last_not_of('0') + 1);
  if (text.ends_with('.')) text.pop_back();
  return text;
}

}  // namespace

bool parseOptions(const std::vector<std::string>& args, const std::filesystem::path& defaultImage,
                  Options& options, std::string& error) {
  options = Options{};
  options.image = defaultImage;
  std::optional<ce::sched::ClockKind> clock;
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
                      name == "--speed" || name == "--trace" || name == "--pcap" ||
                      name == "--out" || name == "--clock" || name == "--schedule-seed" ||
                      name == "--record";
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
      double speed = 0;
      if (!parseSpeed(*v, speed)) {
        error = "cesim: --speed expects a number from " + number(ce::clock::kMinSpeed) + " to " +
                number(ce::clock::kMaxSpeed) +
                " (beyond that the host cannot keep the device's timers), found \"" + *v + "\"";
        return false;
      }
      options.speed = speed;
    } else if (name == "--clock") {
      if (*v == "virtual") {
        clock = ce::sched::ClockKind::virtualTime;
      } else if (*v == "real") {
        clock = ce::sched::ClockKind::realTime;
      } else {
        error = "cesim: --clock expects virtual or real, found \"" + *v + "\"";
        return false;
      }
    } else if (name == "--schedule-seed") {
      uint64_t seed = 0;
      if (!parseSeed(*v, seed)) {
        error = "cesim: --schedule-seed expects a whole number, found \"" + *v + "\"";
        return false;
      }
      options.scheduleSeed = seed;
    } else if (name == "--schedule-stalls") {
      if (!flag(options.scheduleStalls)) return false;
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
    } else if (name == "--console") {
      if (!flag(options.console)) return false;
    } else if (name == "--record") {
      if (*v == "-") {
        error =
            "cesim: --record needs a file: a recording named \"-\" would be read from standard "
            "input when it is replayed";
        return false;
      }
      options.record = *v;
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
  const bool person = options.window || options.console;
  if (!options.help && !options.scenario && !person) {
    error = "cesim: expected a scenario file, - for standard input, --window or --console";
    return false;
  }
  options.clock = clock.value_or(ce::sched::ClockKind::virtualTime);
  if (options.console && options.scenario == "-") {
    error = "cesim: --console reads standard input itself: give the scenario as a file";
    return false;
  }
  if (options.record && !person) {
    error = "cesim: --record records what a person does: it needs --window or --console";
    return false;
  }
  if (const std::string problem = ce::sched::settingsProblem(scheduleSettings(options));
      !problem.empty()) {
    error = "cesim: " + problem;
    return false;
  }
  return true;
}

ce::sched::Settings scheduleSettings(const Options& options) {
  ce::sched::Settings settings;
  settings.clock = options.clock;
  settings.speed = options.speed;
  // A person at the device lives on host time: an idle device waits for it.
  settings.paced = options.window || options.console;
  settings.seed = options.scheduleSeed;
  settings.longStalls = options.scheduleStalls;
  return settings;
}

std::vector<std::string> optionArguments(const Options& options) {
  std::vector<std::string> args{"--image", options.image.string()};
  auto add = [&](const char* name, const std::string& value) {
    args.insert(args.end(), {name, value});
  };
  if (options.state) add("--state", options.state->string());
  if (options.width != Options{}.width || options.height != Options{}.height)
    add("--screen", std::to_string(options.width) + "x" + std::to_string(options.height));
  if (!options.taskbar) args.push_back("--no-taskbar");
  if (options.clock == ce::sched::ClockKind::realTime) add("--clock", "real");
  if (options.speed) add("--speed", exactNumber(*options.speed));
  if (options.scheduleSeed) add("--schedule-seed", std::to_string(*options.scheduleSeed));
  if (options.scheduleStalls) args.push_back("--schedule-stalls");
  if (options.trace) add("--trace", *options.trace);
  if (options.pcap) add("--pcap", options.pcap->string());
  if (!options.out.empty()) add("--out", options.out.string());
  if (options.window) args.push_back("--window");
  if (options.console) args.push_back("--console");
  if (options.record) add("--record", options.record->string());
  if (options.scenario) args.push_back(*options.scenario);
  return args;
}

}  // namespace ce::cesim
