// --state DIR, where registry.reg and the controller's flash survive runs; without it a
// fresh folder that goes away at exit. One cesim at a time holds a given folder: two would
// each write their own registry and flash over the other's.
#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace ce::cesim {

// In the state folder: held with flock for the run, naming the holder.
inline constexpr const char* kLockFileName = "cesim.lock";

class StateFolder {
 public:
  ~StateFolder() { removeIfTemporary(); }
  // A given folder is created when missing; it must be readable and writable, and is
  // locked for the run (the lock file cesim.lock names the process that holds it).
  bool prepare(const std::optional<std::filesystem::path>& given, std::string& error);
  const std::filesystem::path& path() const { return path_; }
  void removeIfTemporary();

 private:
  bool lock(std::string& error);

  std::filesystem::path path_;
  bool temporary_ = false;
  int lock_ = -1;  // held open for the run; the process's end lets it go
};

}  // namespace ce::cesim
