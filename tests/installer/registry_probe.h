// Reading back what the installer wrote, through the platform's registry calls.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace installer_test {

inline constexpr char16_t kRow1Key[] =
    u"Drivers\\USB\\LoadClients\\7643_1\\Default\\Default\\UTPSTRM";
inline constexpr char16_t kRow2Key[] =
    u"Drivers\\USB\\LoadClients\\7165_5480\\Default\\Default\\UTPSTRM";

struct RegValue {
  std::u16string name;
  DWORD type = 0;
  std::vector<uint8_t> data;

  std::u16string text() const;  // REG_SZ data without its NUL
  DWORD dword() const;          // REG_DWORD data
};

bool keyExists(const char16_t* key);

// Every value of an HKLM key in the registry's order; empty when the key cannot be opened.
std::vector<RegValue> valuesOf(const char16_t* key);

void setDword(const char16_t* key, const char16_t* name, DWORD value);

}  // namespace installer_test
