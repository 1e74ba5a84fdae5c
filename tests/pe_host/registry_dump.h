// A registry key and everything under it in the text cesim keeps its hive in (regedit's
// format: "[KEY]" headers, "\"Name\"=\"text\"" and "\"Name\"=dword:0000000N" values, subkeys
// in name order), so the two can be compared as text.
#pragma once
#include <string>

namespace pe_host {

// `path` under HKEY_LOCAL_MACHINE, its parents' headers first as cesim writes them; false
// when the file cannot be written.
bool dumpRegistry(const std::wstring& path, const std::string& file);

}  // namespace pe_host
