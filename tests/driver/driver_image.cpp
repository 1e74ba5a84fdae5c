/*
 * Builds a private image folder for one driver build, fills in its client key and loads the module
 * from there. The constructor's order is fixed: the image root must be set before the device path
 * can be turned into a host path, and the file must be copied and the key written before the load.
 * The value helpers open and close the key on each call, so they keep working when a test deletes
 * it: writes then do nothing and reads return false.
 */
#include "driver_image.h"

#include <ce/image.h>
#include <ce/registry_host.h>
#include <unistd.h>

#include <atomic>

namespace driver_test {

DriverBuild ArmBuild7643() {
  return {TAVRIN1_ARM_FILE, u"\\Storage Card\\Setup\\1\\TAVRIN1.dll",
          u"Drivers\\USB\\LoadClients\\7643_1\\Default\\Default\\UTPSTRM", 1};
}
// Same device path and key as the ARM build; only the host file differs.
DriverBuild X86Build7643() {
  return {TAVRIN1_X86_FILE, u"\\Storage Card\\Setup\\1\\TAVRIN1.dll",
          u"Drivers\\USB\\LoadClients\\7643_1\\Default\\Default\\UTPSTRM", 1};
}
DriverBuild X86Build7165() {
  return {TAVRIN2_X86_FILE, u"\\Storage Card\\Setup\\2\\TAVRIN2.dll",
          u"Drivers\\USB\\LoadClients\\7165_5480\\Default\\Default\\UTPSTRM", 2};
}

DriverImage::DriverImage(const DriverBuild& build) : build_(build) {
  // Together with the process id this gives each image its own folder, also when several are made
  // in one process.
  static std::atomic<int> serial{0};
  ce::registry::clear();
  root_ = std::filesystem::temp_directory_path() /
          ("driver_image_" + std::to_string(getpid()) + "_" + std::to_string(serial++));
  // A folder of this name is a leftover of an earlier process with the same id.
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
  std::filesystem::create_directories(root_);
  ce::image::setRoot(root_);
  const std::filesystem::path target = ce::image::hostPath(build_.cePath);
  std::filesystem::create_directories(target.parent_path());
  std::filesystem::copy_file(build_.hostFile, target);
  writeDefaultKey();
  module_ = LoadLibraryW(build_.cePath);
}

DriverImage::~DriverImage() {
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

void DriverImage::writeDefaultKey() {
  HKEY key = nullptr;
  DWORD disposition = 0;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, build_.keyPath, 0, nullptr, 0, 0, nullptr, &key,
                      &disposition) != ERROR_SUCCESS)
    return;
  for (const auto& [name, text] :
       {std::pair<const char16_t*, std::u16string>{u"DLL", build_.cePath}, {u"Prefix", u"UTP"}}) {
    // The size is in bytes and includes the terminator: "UTP" is (3 + 1) * 2 = 8.
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>((text.size() + 1) * sizeof(char16_t)));
  }
  RegCloseKey(key);
  // setDword opens the key by itself, so the key must exist by now.
  setDword(u"Index", build_.index);
  setDword(u"Rotation", 0);
  setDword(u"ReportMode", 0);
  setDword(u"HIDMode", 2);
  setDword(u"EnableRight", 1);
}

void DriverImage::setDword(const char16_t* name, DWORD value) {
  setValue(name, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
}

void DriverImage::setValue(const char16_t* name, DWORD type, const BYTE* data, DWORD size) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, build_.keyPath, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
    return;
  RegSetValueExW(key, name, 0, type, data, size);
  RegCloseKey(key);
}

void DriverImage::deleteValue(const char16_t* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, build_.keyPath, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
    return;
  RegDeleteValueW(key, name);
  RegCloseKey(key);
}

bool DriverImage::readDword(const char16_t* name, DWORD& value) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, build_.keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS)
    return false;
  DWORD type = 0;
  DWORD size = sizeof(value);
  const LONG result =
      RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  // A value of another type or size counts as unreadable, though `value` may already have been
  // overwritten.
  return result == ERROR_SUCCESS && type == REG_DWORD && size == sizeof(value);
}

}  // namespace driver_test
