// The .res format embedded in every module: the parser (safe on any bytes, for fuzzing),
// look-up in a module, and the version block.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <windows.h>

namespace ce::resources {

struct Id {
  bool isString = false;
  uint16_t number = 0;
  std::u16string text;
};

struct Entry {
  Id type;
  Id name;
  uint16_t language = 0;
  size_t offset = 0;  // of the entry's header in the .res bytes
  std::span<const uint8_t> data;
};

struct Parsed {
  std::vector<Entry> entries;  // the leading null entry is not among them
  std::string error;           // empty when the whole file is well formed
};

// Every entry of a .res file; on the first malformed entry, the error and no entries.
Parsed parse(std::span<const uint8_t> bytes);

// Does a resource id as given to FindResourceW (an integer or a string, "#12" meaning 12)
// name this id?
bool matches(const Id& id, LPCWSTR name);

// The data of a resource of a module; empty with the last error set when there is none.
// A malformed .res is refused with a "resources" trace line naming the fault.
std::optional<std::span<const uint8_t>> find(HMODULE module, LPCWSTR name, LPCWSTR type);

struct StringTable {
  std::u16string key;  // language and code page in hex, e.g. "040904E4"
  std::vector<std::pair<std::u16string, std::u16string>> values;
};

struct VersionInfo {
  std::array<uint16_t, 4> fileVersion{};
  std::array<uint16_t, 4> productVersion{};
  std::vector<StringTable> strings;
  std::vector<uint32_t> translations;  // language in the low word, code page in the high
  // A value of the first string table that has it.
  std::optional<std::u16string> value(std::u16string_view key) const;
};

std::optional<VersionInfo> parseVersionInfo(std::span<const uint8_t> bytes, std::string& error);
// The VERSIONINFO resource (id 1) of a module.
std::optional<VersionInfo> versionInfo(HMODULE module, std::string& error);

}  // namespace ce::resources
