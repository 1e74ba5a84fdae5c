#include "ce_paths.h"

#include <algorithm>

#include "import_patch.h"

namespace pe_host {
namespace {

std::wstring gRoot;

DWORD WINAPI ceGetModuleFileNameW(HMODULE module, LPWSTR file, DWORD size) {
  WCHAR found[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(module, found, MAX_PATH);
  std::wstring path(found, length);
  if (path.size() > gRoot.size() &&
      CompareStringOrdinal(path.c_str(), static_cast<int>(gRoot.size()), gRoot.c_str(),
                           static_cast<int>(gRoot.size()), TRUE) == CSTR_EQUAL &&
      path[gRoot.size()] == L'\\')
    path = path.substr(gRoot.size());
  if (size == 0) return 0;
  const DWORD copied = static_cast<DWORD>(std::min<size_t>(path.size(), size - 1));
  path.copy(file, copied);
  file[copied] = L'\0';
  return copied;
}

}  // namespace

void setImageRoot(const std::wstring& folder) {
  gRoot = folder;
  while (!gRoot.empty() && (gRoot.back() == L'\\' || gRoot.back() == L'/')) gRoot.pop_back();
}

std::wstring hostPath(const std::wstring& cePath) {
  std::wstring path = cePath;
  for (wchar_t& c : path)
    if (c == L'/') c = L'\\';
  if (path.empty() || path[0] != L'\\') path = L"\\" + path;
  return gRoot + path;
}

void giveImagePaths(HMODULE program) {
  patchImport(program, "kernel32.dll", "GetModuleFileNameW",
              reinterpret_cast<void*>(ceGetModuleFileNameW));
}

}  // namespace pe_host
