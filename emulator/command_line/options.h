// cesim's command line.
#pragma once
#include <ce/schedule_settings.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ce::cesim {

struct Options {
  std::filesystem::path image;                 // the device's file system root
  std::optional<std::filesystem::path> state;  // absent: a fresh folder removed at exit
  int width = 640;
  int height = 480;
  bool taskbar = true;
  ce::sched::ClockKind clock = ce::sched::ClockKind::virtualTime;
  // The real clock's, or the pace of a live session (--window, --console); none: 1.
  std::optional<double> speed;
  std::optional<uint64_t> scheduleSeed;  // virtual clock only
  bool scheduleStalls = false;           // with the seed, stalls beyond the device's own timing
  std::optional<std::string> trace;      // "-": standard output
  std::optional<std::filesystem::path> pcap;
  std::filesystem::path out;  // where `shot` and `report` put relative names; empty: here
  bool window = false;
  bool console = false;                         // lines typed on standard input
  std::optional<std::filesystem::path> record;  // the person's session as a scenario
  std::optional<std::string> scenario;          // "-": standard input
  bool help = false;

  bool operator==(const Options&) const = default;
};

extern const char* const kUsage;

// Parse the arguments after the program name. On a bad one returns false with a message.
bool parseOptions(const std::vector<std::string>& args, const std::filesystem::path& defaultImage,
                  Options& options, std::string& error);

// What the scheduler is configured with for `options`.
ce::sched::Settings scheduleSettings(const Options& options);

// The arguments that parse back into `options` (all but --help): how a run is told again,
// as a recording's replay command.
std::vector<std::string> optionArguments(const Options& options);

}  // namespace ce::cesim
