// Ordane's dialog: a banner, the vendor's contact lines and the Install button.
#pragma once
#include <afxwin.h>

class CInstallerDlg : public CDialog {
 public:
  CInstallerDlg();

 protected:
  virtual BOOL OnInitDialog();
  void OnInstall();

 private:
  HICON m_hIcon;
  HKEY m_hKey;

  DECLARE_MESSAGE_MAP()
};
