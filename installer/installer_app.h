// Ordane's application object: runs the installer dialog and ends.
#pragma once
#include <afxwin.h>

class CInstallerApp : public CWinApp {
 public:
  virtual BOOL InitInstance();

  DECLARE_MESSAGE_MAP()
};

extern CInstallerApp theApp;
