// A program on the class library with a name and registry key of its own, which ends
// through the library's message loop with exit code 7.
#include <afxwin.h>

class CProbeApp : public CWinApp {
 public:
  CProbeApp() : CWinApp(u"Probe Name") {}

  BOOL InitInstance() override {
    SetRegistryKey(u"Probe Key");
    OutputDebugStringW(AfxGetAppName());
    OutputDebugStringW(m_pszRegistryKey);
    PostQuitMessage(7);
    return TRUE;
  }
};

CProbeApp theProbeApp;
