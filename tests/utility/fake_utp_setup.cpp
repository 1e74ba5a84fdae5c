/*
 * Puts the fake driver behind the system's real device path, so that the client opens it like any
 * other device. ActivateFakeUtp loads the module, writes its registry key, activates the device
 * and opens DeviceHandle, skipping the steps already done. The device is tracked in activeDevice
 * apart from the client's handle, which lets UnplugFakeUtp and ReplugFakeUtp move one without the
 * other. ActivateFakeUtp has to come first, because it writes the key that a replug relies on.
 */
#include "fake_utp_setup.h"

#include <filesystem>
#include <string>

#include "ce/image.h"
#include "command_client.h"

namespace {

constexpr char16_t kFakeKey[] = u"Drivers\\UtilityTest\\FakeUTP";
// The image root is the fake's build folder, so that the device manager finds it there.
constexpr char16_t kFakeModule[] = u"\\FakeUTP.dll";

bool SetString(HKEY key, LPCWSTR name, const std::u16string& value) {
  // The size is in bytes and includes the terminating zero: "UTP" is four characters, so 8 bytes.
  return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                        static_cast<DWORD>((value.size() + 1) * sizeof(char16_t))) == ERROR_SUCCESS;
}

bool WriteKey() {
  HKEY key = nullptr;
  DWORD disposition = 0;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kFakeKey, 0, nullptr, 0, 0, nullptr, &key,
                      &disposition) != ERROR_SUCCESS) {
    return false;
  }
  // The device name is the prefix followed by this index, which gives UTP1:.
  DWORD index = 1;
  bool ok = SetString(key, u"DLL", kFakeModule) && SetString(key, u"Prefix", u"UTP") &&
            RegSetValueExW(key, u"Index", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&index),
                           sizeof index) == ERROR_SUCCESS;
  RegCloseKey(key);
  return ok;
}

// The module is loaded once per process; the device comes and goes with each plug.
FakeUtpController* LoadFake() {
  std::filesystem::path host = FAKE_UTP_MODULE;
  // The root has to be set before the load, since kFakeModule is a path below it.
  ce::image::setRoot(host.parent_path());
  HMODULE module = ce::image::loadHostModule(host, kFakeModule);
  if (module == nullptr) return nullptr;
  // Through void*: a FARPROC is no FakeUtpController* (*)() to the compiler.
  auto instance = reinterpret_cast<FakeUtpController* (*)()>(
      reinterpret_cast<void*>(GetProcAddressW(module, u"FakeUtpInstance")));
  return instance == nullptr ? nullptr : instance();
}

HANDLE activeDevice = nullptr;

}  // namespace

FakeUtpController* ActivateFakeUtp() {
  // Runs once per process and keeps its result, so a failed load stays failed for every later
  // call.
  static FakeUtpController* fake = LoadFake();
  if (fake == nullptr) return nullptr;
  if (activeDevice == nullptr) {
    if (!WriteKey()) return nullptr;
    activeDevice = ActivateDevice(kFakeKey, 0);
    if (activeDevice == nullptr) return nullptr;
  }
  if (DeviceHandle == INVALID_HANDLE_VALUE) OpenDevice();
  return DeviceHandle == INVALID_HANDLE_VALUE ? nullptr : fake;
}

void DeactivateFakeUtp() {
  // The handle is closed while its device still exists; only then is the device taken away.
  CloseDevice();
  UnplugFakeUtp();
}

void UnplugFakeUtp() {
  if (activeDevice != nullptr) DeactivateDevice(activeDevice);
  activeDevice = nullptr;
}

bool ReplugFakeUtp() {
  if (activeDevice == nullptr) activeDevice = ActivateDevice(kFakeKey, 0);
  return activeDevice != nullptr;
}

HINSTANCE LoadNorvikModule() {
  return ce::image::loadHostModule(NORVIK_MODULE, u"\\Storage Card\\Setup\\Norvik.exe");
}
