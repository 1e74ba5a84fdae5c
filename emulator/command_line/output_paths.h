// The files a run reads and writes, checked as files before anything is written. A run
// writes only the files it was asked to write and those of its own state folder, so none of
// them may be another: the scenario, the trace, the capture, the recording, the recording's
// copy of the state folder, the state folder's own files, and what `shot` and `report`
// write (a report's pictures included). Whichever came last would silently replace the
// other. Paths are compared at the end of their links, dangling links too.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "command_line/options.h"
#include "script/scenario_script.h"

namespace ce::cesim {

// Whether two paths name one file: the same file (device and inode) where both exist, the
// same absolute path with "." and ".." and symbolic links resolved (a dangling one to the
// file it would create) where neither does. A special file (a terminal, /dev/null, a pipe)
// takes any number of writers: never one.
bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b);

// The state folder as a session with --state and --record found it, saved beside the
// recording.
std::filesystem::path savedStateOf(const std::filesystem::path& recording);

class RunFiles {
 public:
  explicit RunFiles(const Options& options);
  // "cesim: ..." for the first two of them that name one file, for a recording whose copy of
  // the state folder would land on one that is there already, else empty.
  std::string collision() const;
  // "shot t.txt is the trace (--trace t.txt), which it would overwrite; ..." when `file`,
  // written by `command` ("shot" or "report", whose pictures count too), is one of them;
  // else empty.
  std::string refusal(const std::string& command, const std::filesystem::path& file) const;
  // Where --record keeps the state folder as the session finds it; empty when it keeps
  // none (no --state, or one not there yet).
  const std::filesystem::path& savedState() const { return savedState_; }

 private:
  struct Named {
    std::string what;    // "the trace (--trace t.txt)"
    std::string option;  // "--trace t.txt", empty for the scenario
    std::filesystem::path path;
    bool folder = false;  // a folder whose every file is the run's (the state folder)
  };
  // Whether `file`, written by the run, is `named` or one of its files.
  static bool isPartOf(const std::filesystem::path& file, const Named& named);
  std::vector<Named> files_;          // the scenario first
  std::filesystem::path savedState_;  // the recording's copy of the state folder, if any
};

// The report's pictures that are there beside it, and whether `file` is named as one of
// them would be (<stem>-accuracy-N.png or .svg, <stem>-table.png or .svg).
bool isReportPicture(const std::filesystem::path& report, const std::filesystem::path& file);

// "<file>:<line>: " and the refusal of the first `shot` or `report` line whose file (in
// `outDir` when relative) is one of the run's files, or the picture of another line's
// report; else empty.
std::string checkLineOutputs(const ce::scenario::Script& script, const RunFiles& files,
                             const std::filesystem::path& outDir);

}  // namespace ce::cesim
