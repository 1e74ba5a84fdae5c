#include "command_line/output_paths.h"

#include <ce/file_paths.h>

#include <algorithm>
#include <variant>

namespace ce::cesim {
namespace {

namespace fs = std::filesystem;

bool isSpecial(const fs::file_status& status) {
  return fs::exists(status) && !fs::is_regular_file(status) && !fs::is_directory(status);
}

// Whether `inner` lies in the folder `outer` (or is it), both at the end of their links.
bool isInside(const fs::path& inner, const fs::path& outer) {
  const fs::path i = ce::files::followLinks(inner);
  const fs::path o = ce::files::followLinks(outer);
  return std::mismatch(o.begin(), o.end(), i.begin(), i.end()).first == o.end();
}

// "report-table.svg", "report-accuracy-12.png": a picture's name beside report.md.
bool isPictureName(const std::string& stem, const std::string& name) {
  if (!name.starts_with(stem + "-")) return false;
  std::string what = name.substr(stem.size() + 1);
  if (!what.ends_with(".png") && !what.ends_with(".svg")) return false;
  what.resize(what.size() - 4);
  if (what == "table") return true;
  if (!what.starts_with("accuracy-") || what.size() == 9) return false;
  return std::all_of(what.begin() + 9, what.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

fs::path savedStateOf(const fs::path& recording) {
  return recording.string() + ".state";
}

bool sameFile(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  const fs::file_status sa = fs::status(a, ec);
  const fs::file_status sb = fs::status(b, ec);
  const bool aThere = fs::exists(sa), bThere = fs::exists(sb);
  if (aThere && bThere)
    return fs::is_regular_file(sa) && fs::is_regular_file(sb) && fs::equivalent(a, b, ec);
  if (aThere || bThere) return false;  // one file cannot both be there and not
  return ce::files::followLinks(a) == ce::files::followLinks(b);
}

bool isReportPicture(const fs::path& report, const fs::path& file) {
  std::error_code ec;
  const fs::path folder = fs::absolute(report, ec).parent_path();
  const std::string stem = report.stem().string();
  const fs::path resolved = ce::files::followLinks(file);
  if (resolved.parent_path() == ce::files::followLinks(folder) &&
      isPictureName(stem, resolved.filename().string())) {
    return true;
  }
  // A picture there already may be a link to the file, or another name of it.
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
    if (isPictureName(stem, entry.path().filename().string()) && sameFile(entry.path(), file))
      return true;
  }
  return false;
}

RunFiles::RunFiles(const Options& options) {
  // "-" is standard input or output, not a file.
  if (options.scenario && *options.scenario != "-")
    files_.push_back({"the scenario " + *options.scenario, "", *options.scenario});
  auto add = [&](const std::string& what, const char* option, const fs::path& path,
                 bool folder = false) {
    const std::string named = std::string(option) + " " + path.string();
    files_.push_back({what + " (" + named + ")", named, path, folder});
  };
  if (options.trace && *options.trace != "-") add("the trace", "--trace", *options.trace);
  if (options.pcap) add("the capture", "--pcap", *options.pcap);
  if (options.record) add("the recording", "--record", *options.record);
  if (options.state) {
    add("in the state folder", "--state", *options.state, true);
    std::error_code ec;
    // A state folder not there yet is made empty, and no copy of it kept.
    if (options.record && fs::exists(*options.state, ec)) {
      savedState_ = savedStateOf(*options.record);
      files_.push_back({"in the recording's copy of the state folder, " + savedState_.string(),
                        "--record " + options.record->string(), savedState_, true});
    }
  }
}

bool RunFiles::isPartOf(const fs::path& file, const Named& named) {
  if (!named.folder) return sameFile(file, named.path);
  std::error_code ec;
  const fs::file_status status = fs::status(file, ec);
  if (isSpecial(status)) return false;
  if (isInside(file, named.path)) return true;
  // Another name of one of its files.
  if (!fs::is_regular_file(status)) return false;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(named.path, ec)) {
    if (sameFile(entry.path(), file)) return true;
  }
  return false;
}

std::string RunFiles::collision() const {
  std::error_code ec;
  if (!savedState_.empty() && fs::exists(fs::symlink_status(savedState_, ec))) {
    return "cesim: --record keeps the state folder as the session finds it in " +
           savedState_.string() +
           ", which is there already (an earlier recording's?); move it away or record to "
           "another file";
  }
  for (size_t j = 1; j < files_.size(); ++j) {
    for (size_t i = 0; i < j; ++i) {
      const Named& first = files_[i];
      const Named& second = files_[j];
      if (first.option.empty()) {
        // The scenario is only read: it may lie in the state folder.
        if (second.folder || !isPartOf(second.path, first)) continue;
        return "cesim: " + second.option + " is " + first.what + ", which it would overwrite; " +
               "give it another file";
      }
      const bool firstInSecond = second.folder && isPartOf(first.path, second);
      if (!firstInSecond && !isPartOf(second.path, first)) continue;
      const Named& inner = firstInSecond ? first : second;
      const Named& outer = firstInSecond ? second : first;
      if (outer.folder) {
        return "cesim: " + inner.option + " lies " + outer.what +
               ", whose files the run writes; give it a place outside";
      }
      return "cesim: " + first.option + " and " + second.option +
             " name one file, and one would overwrite the other; give each a file of its own";
    }
  }
  return {};
}

std::string RunFiles::refusal(const std::string& command, const fs::path& file) const {
  for (const Named& named : files_) {
    const std::string is = named.folder ? " lies " : " is ";
    if (isPartOf(file, named)) {
      return command + " " + file.string() + is + named.what +
             ", which it would overwrite; give it another name";
    }
    if (command == "report" && !named.folder && isReportPicture(file, named.path)) {
      return "report " + file.string() + " would write its pictures over " + named.what +
             "; give it another name";
    }
  }
  return {};
}

std::string checkLineOutputs(const ce::scenario::Script& script, const RunFiles& files,
                             const fs::path& outDir) {
  std::vector<std::pair<int, fs::path>> reports;
  for (const ce::scenario::Line& line : script.lines) {
    if (auto* report = std::get_if<ce::scenario::Report>(&line.command))
      reports.push_back({line.number, outDir / report->file});
  }
  for (const ce::scenario::Line& line : script.lines) {
    std::string command;
    fs::path file;
    if (auto* shot = std::get_if<ce::scenario::Shot>(&line.command)) {
      command = "shot";
      file = outDir / shot->file;
    } else if (auto* report = std::get_if<ce::scenario::Report>(&line.command)) {
      command = "report";
      file = outDir / report->file;
    } else {
      continue;
    }
    std::string refused = files.refusal(command, file);
    for (const auto& [number, report] : reports) {
      if (!refused.empty()) break;
      if (!sameFile(report, file) && isReportPicture(report, file)) {
        refused = command + " " + file.string() + " is a picture of the report of line " +
                  std::to_string(number) + ", which would overwrite it; give it another name";
      }
    }
    if (!refused.empty())
      return script.fileName + ":" + std::to_string(line.number) + ": " + refused;
  }
  return {};
}

}  // namespace ce::cesim
