// Reading Ordane's resources back out of its module, in their stored layouts.
#pragma once
#include <windows.h>

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace installer_test {

// A resource's bytes, empty when the module has none of that type and id.
std::span<const uint8_t> resourceBytes(HMODULE module, LPCWSTR type, WORD id);

struct DialogItem {
  DWORD style;
  DWORD exStyle;
  short x, y, cx, cy;
  WORD id;
  std::u16string className;  // "BUTTON", "STATIC" or an atom written as "#128"
  std::u16string text;       // a resource ordinal written as "#133"
};

struct DialogTemplate {
  DWORD style;
  DWORD exStyle;
  short x, y, cx, cy;
  std::u16string caption;
  WORD pointSize;
  std::u16string font;
  std::vector<DialogItem> items;
};

// Parses a DLGTEMPLATE with its items.
DialogTemplate parseDialog(std::span<const uint8_t> bytes);

struct VersionInfo {
  WORD file[4];
  WORD product[4];
  std::map<std::u16string, std::map<std::u16string, std::u16string>> strings;  // by block
  std::vector<uint16_t> translation;
};

VersionInfo parseVersion(std::span<const uint8_t> bytes);

}  // namespace installer_test
