/*
 * Compares the files named by a run's options with one another and with the files its script lines
 * would write. The RunFiles constructor gathers the named files once, collision() compares them in
 * pairs, and checkLineOutputs() puts the file of each shot and report line to refusal(). All these
 * comparisons go through sameFile(). An empty string means no conflict; otherwise the string is
 * the message to show.
 */
#include "output_paths.h"

#include <variant>

namespace ce::cesim {

bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code ec;
  const std::filesystem::file_status sa = std::filesystem::status(a, ec);
  const std::filesystem::file_status sb = std::filesystem::status(b, ec);
  const bool aThere = std::filesystem::exists(sa), bThere = std::filesystem::exists(sb);
  // The regular-file tests come first because equivalent() would find /dev/null the same as
  // itself. Hard and symbolic links to one regular file do count as one.
  if (aThere && bThere) {
    return std::filesystem::is_regular_file(sa) && std::filesystem::is_regular_file(sb) &&
           std::filesystem::equivalent(a, b, ec);
  }
  if (aThere || bThere) return false;  // one file cannot both be there and not
  // Absolute first: a relative path of which nothing exists would stay as it is.
  const std::filesystem::path ca =
      std::filesystem::weakly_canonical(std::filesystem::absolute(a), ec);
  // Tested here because the next call reuses ec and would wipe out this failure.
  if (ec) return false;
  const std::filesystem::path cb =
      std::filesystem::weakly_canonical(std::filesystem::absolute(b), ec);
  return !ec && ca == cb;
}

RunFiles::RunFiles(const Options& options) {
  // "-" is standard input or output, not a file.
  if (options.scenario && *options.scenario != "-")
    files_.push_back({"the scenario " + *options.scenario, "", *options.scenario});
  auto add = [&](const char* what, const char* option, const std::filesystem::path& path) {
    const std::string named = std::string(option) + " " + path.string();
    files_.push_back({std::string(what) + " (" + named + ")", named, path});
  };
  if (options.trace && *options.trace != "-") add("the trace", "--trace", *options.trace);
  if (options.pcap) add("the capture", "--pcap", *options.pcap);
  if (options.record) add("the recording", "--record", *options.record);
}

std::string RunFiles::collision() const {
  // Each file is held against those before it: for three files the pairs are 0-1, 0-2, 1-2, so the
  // message names the earlier one first.
  for (size_t j = 1; j < files_.size(); ++j) {
    for (size_t i = 0; i < j; ++i) {
      if (!sameFile(files_[i].path, files_[j].path)) continue;
      const Named& first = files_[i];
      const Named& second = files_[j];
      if (first.option.empty()) {
        return "cesim: " + second.option + " is " + first.what + ", which it would overwrite; " +
               "give it another file";
      }
      return "cesim: " + first.option + " and " + second.option +
             " name one file, and one would overwrite the other; give each a file of its own";
    }
  }
  return {};
}

std::string RunFiles::refusal(const std::string& command, const std::filesystem::path& file) const {
  for (const Named& named : files_) {
    if (sameFile(file, named.path)) {
      return command + " " + file.string() + " is " + named.what +
             ", which it would overwrite; give it another name";
    }
  }
  return {};
}

std::string checkLineOutputs(const ce::scenario::Script& script, const RunFiles& files,
                             const std::filesystem::path& outDir) {
  for (const ce::scenario::Line& line : script.lines) {
    std::string refused;
    // Joining with / keeps an absolute file as it is and puts a relative one under outDir.
    if (auto* shot = std::get_if<ce::scenario::Shot>(&line.command)) {
      refused = files.refusal("shot", outDir / shot->file);
    } else if (auto* report = std::get_if<ce::scenario::Report>(&line.command)) {
      refused = files.refusal("report", outDir / report->file);
    }
    if (!refused.empty())
      return script.fileName + ":" + std::to_string(line.number) + ": " + refused;
  }
  return {};
}

}  // namespace ce::cesim
