#include "ce_paths.h"

namespace pe_host {
namespace {
std::wstring gRoot;
}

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

}  // namespace pe_host
