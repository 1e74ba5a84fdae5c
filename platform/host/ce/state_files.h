// Files of the device's state folder (the registry hive, the controller's flash). Replacing
// one leaves either the old or the new content after a crash: a temporary file in the same
// folder, written and flushed, renamed over the target, folder flushed.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace ce::files {

bool writeFileAtomically(const std::filesystem::path& file, std::string_view content,
                         std::string& error);
// A file a run was asked to write (a screenshot, a report). A special file (a pipe, a
// terminal, a device) is written in place and never removed or replaced; anything else is
// replaced whole at the end of its links as above, so that a failed write leaves the file
// that was there and a link stays a link. False with the system's reason alone.
bool writeOutputFile(const std::filesystem::path& file, std::string_view content,
                     std::string& error);
// Temporary files of `file` whose writer process has ended (killed in the middle of a save).
void removeStaleTemporaries(const std::filesystem::path& file);
// The whole file. A folder is refused as "<file>: is a folder, not a <kind>" (kind:
// "registry file", "flash file"), a pipe or a device as "<file>: is a special file, ...".
bool readFile(const std::filesystem::path& file, std::string_view kind, std::string& content,
              std::string& error);

}  // namespace ce::files
