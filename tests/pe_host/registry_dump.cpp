#include "registry_dump.h"

#include <windows.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "text.h"

namespace pe_host {
namespace {

std::string quoted(const std::wstring& text) {
  std::string out = "\"";
  for (char c : utf8(text)) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

void dumpKey(HKEY key, const std::wstring& name, std::ostringstream& out) {
  out << "[HKEY_LOCAL_MACHINE\\" << utf8(name) << "]\n";
  for (DWORD i = 0;; ++i) {
    WCHAR value[256];
    DWORD valueLength = 256, type = 0;
    BYTE data[2048];
    DWORD size = sizeof data;
    if (RegEnumValueW(key, i, value, &valueLength, nullptr, &type, data, &size) != ERROR_SUCCESS)
      break;
    out << quoted(value) << "=";
    if (type == REG_DWORD && size == 4) {
      char text[16];
      std::snprintf(text, sizeof text, "dword:%08lx",
                    static_cast<unsigned long>(*reinterpret_cast<DWORD*>(data)));
      out << text;
    } else if (type == REG_SZ) {
      out << quoted(std::wstring(reinterpret_cast<WCHAR*>(data)));
    } else {
      out << "hex(" << type << "):" << packedHex(data, size);
    }
    out << "\n";
  }
  out << "\n";
  for (DWORD i = 0;; ++i) {
    WCHAR sub[256];
    DWORD subLength = 256;
    if (RegEnumKeyExW(key, i, sub, &subLength, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
      break;
    HKEY child;
    if (RegOpenKeyExW(key, sub, 0, KEY_READ, &child) != ERROR_SUCCESS) continue;
    dumpKey(child, name + L"\\" + sub, out);
    RegCloseKey(child);
  }
}

}  // namespace

bool dumpRegistry(const std::wstring& path, const std::string& file) {
  std::ostringstream out;
  out << "Windows Registry Editor Version 5.00\n\n";
  for (size_t at = path.find(L'\\'); at != std::wstring::npos; at = path.find(L'\\', at + 1))
    out << "[HKEY_LOCAL_MACHINE\\" << utf8(path.substr(0, at)) << "]\n\n";
  HKEY key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
    dumpKey(key, path, out);
    RegCloseKey(key);
  }
  std::ofstream written(file, std::ios::binary);
  written << out.str();
  return static_cast<bool>(written);
}

}  // namespace pe_host
