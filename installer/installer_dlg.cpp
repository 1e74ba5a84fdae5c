#include "installer_dlg.h"

#include "driver_keys.h"
#include "resource.h"

namespace {

// Cuts the program's module path at its last backslash, leaving its folder. False when
// the path cannot be obtained whole or holds no backslash.
bool GetProgramFolder(WCHAR (&path)[MAX_PATH]) {
  DWORD length = GetModuleFileNameW(NULL, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return false;
  for (DWORD i = length; i-- > 0;) {
    if (path[i] == TEXT('\\')) {
      path[i] = TEXT('\0');
      return true;
    }
  }
  return false;
}

}  // namespace

BEGIN_MESSAGE_MAP(CInstallerDlg, CDialog)
ON_BN_CLICKED(IDC_INSTALL, OnInstall)
END_MESSAGE_MAP()

CInstallerDlg::CInstallerDlg()
    : CDialog(IDD_INSTALLER_DIALOG, NULL),
      m_hIcon(LoadIconW(AfxGetInstanceHandle(), MAKEINTRESOURCEW(IDR_MAINFRAME))),
      m_hKey(NULL) {}

BOOL CInstallerDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
  SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));
  return TRUE;  // the platform sets the default focus
}

void CInstallerDlg::OnInstall() {
  WCHAR folder[MAX_PATH];
  bool installed = GetProgramFolder(folder) && RegisterDriverKeys(folder, m_hKey);
  MessageBox(installed ? TEXT("Driver Install Success!") : TEXT("Driver Install Failed!"), NULL,
             MB_OK);
}
