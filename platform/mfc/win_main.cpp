// AfxWinMain: the class library's program entry.
#include <string>
#include <string_view>

#include "afx_library.h"

namespace {

using String = std::basic_string<WCHAR>;
using StringView = std::basic_string_view<WCHAR>;

// The whole path, however long; empty when the module has none.
String modulePath(HINSTANCE hInstance) {
  String path(MAX_PATH, TEXT('\0'));
  for (;;) {
    // A path that does not fit returns the full buffer size, so only a smaller length proves it
    // whole; otherwise the buffer doubles. Failure returns 0 and ends as an empty path.
    DWORD length = GetModuleFileNameW(hInstance, path.data(), static_cast<DWORD>(path.size()));
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

// "\Storage Card\Setup\Ordane.exe" -> "Ordane".
StringView fileTitle(StringView path) {
  // Without a backslash, npos + 1 wraps to 0 and the whole path is the name; without a dot, the
  // name is kept whole.
  StringView name = path.substr(path.find_last_of(TEXT('\\')) + 1);
  return name.substr(0, name.find_last_of(TEXT('.')));
}

}  // namespace

int AfxWinMain(HINSTANCE hInstance, HINSTANCE, LPWSTR, int) {
  CWinApp* app = ce::afx::claimApp(hInstance);
  if (!app) return -1;
  app->m_hInstance = hInstance;
  if (!app->m_pszAppName) {
    const String path = modulePath(hInstance);
    const StringView title = fileTitle(path);
    ce::afx::keepName(app->appName_, app->m_pszAppName, title.data(), title.size());
  }
  ce::afx::setThreadApp(app);

  int exitCode = 0;
  if (app->InitInstance()) {
    MSG msg{};
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    exitCode = static_cast<int>(msg.wParam);
  }
  app->m_pMainWnd = nullptr;
  ce::afx::setThreadApp(nullptr);
  return exitCode;
}
