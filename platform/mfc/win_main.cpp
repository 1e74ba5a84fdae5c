// AfxWinMain: the class library's program entry.
#include <string_view>

#include "afx_library.h"

namespace {

// The whole path, however long; empty when the module has none.
std::u16string modulePath(HINSTANCE hInstance) {
  std::u16string path(MAX_PATH, u'\0');
  for (;;) {
    DWORD length = GetModuleFileNameW(hInstance, path.data(), static_cast<DWORD>(path.size()));
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

// "\Storage Card\Setup\Ordane.exe" -> "Ordane".
std::u16string_view fileTitle(std::u16string_view path) {
  std::u16string_view name = path.substr(path.find_last_of(u'\\') + 1);
  return name.substr(0, name.find_last_of(u'.'));
}

}  // namespace

int AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR lpCmdLine, int nShowCmd,
               const void* moduleAddress) {
  CWinApp* app = ce::afx::claimApp(moduleAddress);
  if (!app) return -1;
  app->m_hInstance = hInstance;
  if (!app->m_pszAppName) {
    app->appName_ = fileTitle(modulePath(hInstance));
    app->m_pszAppName = app->appName_.c_str();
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
