// CWinApp: the program's one application object. It is constructed while the program's
// module loads, before its entry runs, and waits there to be claimed by AfxWinMain.
#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "afx_library.h"

namespace {

std::mutex appsLock;
std::vector<CWinApp*> unclaimedApps;
thread_local CWinApp* threadApp = nullptr;

}  // namespace

namespace ce::afx {

void setThreadApp(CWinApp* app) {
  threadApp = app;
}

void keepName(LPWSTR& owned, LPCTSTR& shown, const WCHAR* text, size_t length) {
  LPWSTR copy = new WCHAR[length + 1];
  std::copy(text, text + length, copy);
  copy[length] = TEXT('\0');
  delete[] owned;
  owned = copy;
  shown = copy;
}

CWinApp* claimApp(HMODULE module) {
  std::lock_guard lock(appsLock);
  auto it = std::find_if(unclaimedApps.begin(), unclaimedApps.end(),
                         [module](CWinApp* app) { return moduleHolds(module, app); });
  if (it == unclaimedApps.end()) return nullptr;
  CWinApp* app = *it;
  unclaimedApps.erase(it);
  return app;
}

}  // namespace ce::afx

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
END_MESSAGE_MAP()

CWinApp::CWinApp(LPCTSTR lpszAppName)
    : m_pszAppName(nullptr),
      m_pszRegistryKey(nullptr),
      m_hInstance(nullptr),
      m_pMainWnd(nullptr),
      appName_(nullptr),
      registryKey_(nullptr) {
  if (lpszAppName)
    ce::afx::keepName(appName_, m_pszAppName, lpszAppName,
                      std::char_traits<WCHAR>::length(lpszAppName));
  std::lock_guard lock(appsLock);
  unclaimedApps.push_back(this);
}

CWinApp::~CWinApp() {
  if (threadApp == this) threadApp = nullptr;
  std::lock_guard lock(appsLock);
  std::erase(unclaimedApps, this);
  delete[] appName_;
  delete[] registryKey_;
}

BOOL CWinApp::InitInstance() {
  return TRUE;
}

void CWinApp::SetRegistryKey(LPCTSTR lpszRegistryKey) {
  LPCTSTR key = lpszRegistryKey ? lpszRegistryKey : TEXT("");
  ce::afx::keepName(registryKey_, m_pszRegistryKey, key, std::char_traits<WCHAR>::length(key));
}

HINSTANCE AfxGetInstanceHandle() {
  return threadApp ? threadApp->m_hInstance : nullptr;
}

LPCTSTR AfxGetAppName() {
  return threadApp ? threadApp->m_pszAppName : nullptr;
}
