// A freshly loaded copy of one driver build in an image folder of its own (so the
// driver's process-wide state starts over) and its client key with the installer's
// defaults. Used by the driver tests and the driver benchmark.
#pragma once
#include <windows.h>

#include <filesystem>
#include <string>

namespace driver_test {

struct DriverBuild {
  const char* hostFile;     // the built module
  const char16_t* cePath;   // where the image holds it
  const char16_t* keyPath;  // client key under HKEY_LOCAL_MACHINE, as the installer writes it
  DWORD index;              // stream index: UTP1: or UTP2:
};
DriverBuild ArmBuild7643();
DriverBuild X86Build7643();
DriverBuild X86Build7165();

class DriverImage {
 public:
  // Empties the registry, makes the image folder and loads the module from it;
  // module() is null when that failed.
  explicit DriverImage(const DriverBuild& build);
  ~DriverImage();
  DriverImage(const DriverImage&) = delete;
  DriverImage& operator=(const DriverImage&) = delete;

  HMODULE module() const { return module_; }
  const DriverBuild& build() const { return build_; }

  template <typename Fn>
  Fn exported(const char* name) const {
    const std::u16string wide(name, name + std::char_traits<char>::length(name));
    return reinterpret_cast<Fn>(
        reinterpret_cast<void (*)()>(GetProcAddressW(module_, wide.c_str())));
  }

  // The client key's values.
  void writeDefaultKey();
  void setDword(const char16_t* name, DWORD value);
  void setValue(const char16_t* name, DWORD type, const BYTE* data, DWORD size);
  void deleteValue(const char16_t* name);
  bool readDword(const char16_t* name, DWORD& value);

 private:
  DriverBuild build_;
  std::filesystem::path root_;
  HMODULE module_ = nullptr;
};

}  // namespace driver_test
