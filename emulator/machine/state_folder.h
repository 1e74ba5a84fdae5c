// --state DIR, where registry.reg and the controller's flash survive runs; without it a
// fresh folder that goes away at exit.
#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace ce::cesim {

class StateFolder {
 public:
  ~StateFolder() { removeIfTemporary(); }
  // A given folder is created when missing; it must be readable and writable.
  bool prepare(const std::optional<std::filesystem::path>& given, std::string& error);
  const std::filesystem::path& path() const { return path_; }
  void removeIfTemporary();

 private:
  std::filesystem::path path_;
  bool temporary_ = false;
};

}  // namespace ce::cesim
