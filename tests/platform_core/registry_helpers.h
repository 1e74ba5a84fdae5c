// Shorthands for registry tests.
#pragma once
#include <ce/registry_host.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

inline HKEY createKey(const char16_t* path) {
  // Stays null if the call fails before writing it. The caller closes the key.
  HKEY key = nullptr;
  RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  return key;
}

inline LONG setBytes(HKEY key, const char16_t* name, DWORD type, std::vector<uint8_t> data) {
  return RegSetValueExW(key, name, 0, type, data.data(), static_cast<DWORD>(data.size()));
}

inline LONG setText(HKEY key, const char16_t* name, std::u16string_view text) {
  // The size includes the terminator: "UTP" gives (3 + 1) * 2 = 8 bytes. The view must therefore
  // be followed by a NUL in memory, as a literal is.
  return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.data()),
                        static_cast<DWORD>((text.size() + 1) * 2));
}

inline LONG setDword(HKEY key, const char16_t* name, DWORD value) {
  return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
}

// The value's bytes, or an empty vector when it cannot be read.
inline std::vector<uint8_t> queryBytes(HKEY key, const char16_t* name, DWORD* type = nullptr) {
  // The first call asks for the size and the type, the second fetches that many bytes.
  DWORD size = 0;
  if (RegQueryValueExW(key, name, nullptr, type, nullptr, &size) != ERROR_SUCCESS) return {};
  std::vector<uint8_t> data(size);
  RegQueryValueExW(key, name, nullptr, type, data.data(), &size);
  return data;
}

// "k\\k\\...": a key path `levels` levels deep.
inline std::u16string deepPath(size_t levels, char16_t name = u'k') {
  std::u16string path(1, name);
  // Counting starts at 1 because the path already holds one level: 3 gives k\k\k.
  for (size_t i = 1; i < levels; ++i) path += std::u16string{u'\\', name};
  return path;
}

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { ce::registry::clear(); }
  void TearDown() override {
    // The test's local folder is out of scope by now, so the persist path is dropped before the
    // registry is cleared.
    ce::registry::persistTo({});
    ce::registry::refuseKey(u"");
    ce::registry::clear();
  }
};
