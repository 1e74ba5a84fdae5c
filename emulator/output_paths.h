// The files a run writes for its whole length (the trace, the capture, the recording) and
// the scenario it reads: none may be another, and no `shot` or `report` may write over one,
// since whichever is written last would silently replace the other.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "options.h"
#include "script/scenario_script.h"

namespace ce::cesim {

// Whether two paths name one file: the same file (device and inode) where both exist, the
// same absolute path with "." and ".." and symbolic links resolved where neither does.
// A special file (a terminal, /dev/null, a pipe) takes any number of writers: never one.
bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b);

class RunFiles {
 public:
  explicit RunFiles(const Options& options);
  // "cesim: ..." for the first two of them that name one file, else empty.
  std::string collision() const;
  // "shot t.txt is the trace (--trace t.txt), which it would overwrite; ..." when `file`,
  // written by `command`, is one of them; else empty.
  std::string refusal(const std::string& command, const std::filesystem::path& file) const;

 private:
  struct Named {
    std::string what;    // "the trace (--trace t.txt)"
    std::string option;  // "--trace t.txt", empty for the scenario
    std::filesystem::path path;
  };
  std::vector<Named> files_;  // the scenario first
};

// "<file>:<line>: " and the refusal of the first `shot` or `report` line whose file (in
// `outDir` when relative) is one of the run's files, else empty.
std::string checkLineOutputs(const ce::scenario::Script& script, const RunFiles& files,
                             const std::filesystem::path& outDir);

}  // namespace ce::cesim
