// Ordane's application object: runs the installer dialog and ends.
#pragma once
#include <afxwin.h>

class CInstallerApp : public CWinApp {
 public:
  BOOL InitInstance() override;

  DECLARE_MESSAGE_MAP()
};

extern CInstallerApp theApp;
