/*
 * Reads and changes HKLM keys for the tests, opening the key anew in each call and closing it
 * before returning. Values come back as raw bytes, which text() and dword() decode on demand.
 */
#include "registry_probe.h"

#include <cstring>

namespace installer_test {

std::u16string RegValue::text() const {
  // Counts whole UTF-16 units: the 8 bytes of "UTP" with its NUL make 4, and the NUL is then
  // dropped.
  std::u16string s(data.size() / 2, u'\0');
  std::memcpy(s.data(), data.data(), s.size() * 2);
  if (!s.empty() && s.back() == u'\0') s.pop_back();
  return s;
}

DWORD RegValue::dword() const {
  DWORD v = 0;
  // Data of another size reads as 0, so a test expecting 0 should check the size too.
  if (data.size() == sizeof(v)) std::memcpy(&v, data.data(), sizeof(v));
  return v;
}

bool keyExists(const char16_t* key) {
  HKEY h = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
  RegCloseKey(h);
  return true;
}

std::vector<RegValue> valuesOf(const char16_t* key) {
  std::vector<RegValue> values;
  HKEY h = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &h) != ERROR_SUCCESS) return values;
  for (DWORD i = 0;; ++i) {
    WCHAR name[256];
    // Both lengths are reset in each pass because RegEnumValueW overwrites them with the sizes it
    // returned.
    DWORD nameChars = 256;
    BYTE data[1024];
    DWORD dataBytes = sizeof(data);
    RegValue value;
    if (RegEnumValueW(h, i, name, &nameChars, nullptr, &value.type, data, &dataBytes) !=
        ERROR_SUCCESS)
      break;
    value.name.assign(name, nameChars);
    value.data.assign(data, data + dataBytes);
    values.push_back(std::move(value));
  }
  RegCloseKey(h);
  return values;
}

void setDword(const char16_t* key, const char16_t* name, DWORD value) {
  HKEY h = nullptr;
  // A missing key is not created; the call then does nothing.
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_WRITE, &h) != ERROR_SUCCESS) return;
  RegSetValueExW(h, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
  RegCloseKey(h);
}

}  // namespace installer_test
