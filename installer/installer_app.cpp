#include "installer_app.h"

#include "installer_dlg.h"

BEGIN_MESSAGE_MAP(CInstallerApp, CWinApp)
END_MESSAGE_MAP()

CInstallerApp theApp;

BOOL CInstallerApp::InitInstance() {
  SetRegistryKey(TEXT("Local AppWizard-Generated Applications"));

  CInstallerDlg dlg;
  m_pMainWnd = &dlg;
  dlg.DoModal();

  // No message loop of our own: the program ends with the dialog.
  return FALSE;
}
