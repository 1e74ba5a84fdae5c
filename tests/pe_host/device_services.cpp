// The rest of what device/ calls of the platform: its trace line, and the state folder's
// files (a scenario on the host keeps no flash, as cesim without --state keeps none, but a
// flash folder works as in cesim).
#include <ce/state_files.h>
#include <ce/trace.h>

#include <fstream>
#include <iterator>

#include "host_log.h"

namespace ce::trace {

void emit(std::string_view kind, std::string_view text) {
  pe_host::logLine(std::string(kind), std::string(text));
}

}  // namespace ce::trace

namespace ce::files {

bool writeFileAtomically(const std::filesystem::path& file, std::string_view content,
                         std::string& error) {
  const std::filesystem::path temporary = file.string() + ".new";
  {
    std::ofstream out(temporary, std::ios::binary);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out.flush()) {
      error = temporary.string() + ": cannot be written";
      return false;
    }
  }
  std::error_code failed;
  std::filesystem::rename(temporary, file, failed);
  if (failed) error = file.string() + ": " + failed.message();
  return !failed;
}

void removeStaleTemporaries(const std::filesystem::path& file) {
  std::error_code ignored;
  std::filesystem::remove(file.string() + ".new", ignored);
}

bool readFile(const std::filesystem::path& file, std::string_view kind, std::string& content,
              std::string& error) {
  std::error_code failed;
  if (std::filesystem::is_directory(file, failed)) {
    error = file.string() + ": is a folder, not a " + std::string(kind);
    return false;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = file.string() + ": cannot be read";
    return false;
  }
  content.assign(std::istreambuf_iterator<char>(in), {});
  return true;
}

}  // namespace ce::files
