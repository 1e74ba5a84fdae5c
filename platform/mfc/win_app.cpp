// CWinApp: the program's one application object. It is constructed while the program's
// module loads, before its entry runs, and waits there to be claimed by AfxWinMain.
#include <algorithm>
#include <mutex>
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

CWinApp::CWinApp(LPCTSTR lpszAppName) {
  if (lpszAppName) {
    appName_ = lpszAppName;
    m_pszAppName = appName_.c_str();
  }
  std::lock_guard lock(appsLock);
  unclaimedApps.push_back(this);
}

CWinApp::~CWinApp() {
  if (threadApp == this) threadApp = nullptr;
  std::lock_guard lock(appsLock);
  std::erase(unclaimedApps, this);
}

BOOL CWinApp::InitInstance() {
  return TRUE;
}

void CWinApp::SetRegistryKey(LPCTSTR lpszRegistryKey) {
  registryKey_ = lpszRegistryKey ? lpszRegistryKey : TEXT("");
  m_pszRegistryKey = registryKey_.c_str();
}

HINSTANCE AfxGetInstanceHandle() {
  return threadApp ? threadApp->m_hInstance : nullptr;
}

LPCTSTR AfxGetAppName() {
  return threadApp ? threadApp->m_pszAppName : nullptr;
}
