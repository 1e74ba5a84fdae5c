// CDialog: a modal dialog from a template of the program's resources, whose dialog
// procedure hands commands to the object's message map.
#include <map>
#include <mutex>

#include "afx_library.h"

namespace {

// Dialog objects by window, for the messages that follow WM_INITDIALOG. Messages may be
// sent from other threads, so the table is guarded.
std::mutex dialogsLock;
std::map<HWND, CDialog*> dialogs;

CDialog* dialogOf(HWND hWnd) {
  std::lock_guard lock(dialogsLock);
  auto it = dialogs.find(hWnd);
  return it == dialogs.end() ? nullptr : it->second;
}

}  // namespace

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_BN_CLICKED(IDOK, OnOK)
ON_BN_CLICKED(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd) {}

INT_PTR CDialog::DoModal() {
  HWND parent = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
  INT_PTR result = DialogBoxParamW(AfxGetInstanceHandle(), MAKEINTRESOURCEW(m_nIDTemplate), parent,
                                   &CDialog::DialogProc, reinterpret_cast<LPARAM>(this));
  std::lock_guard lock(dialogsLock);
  dialogs.erase(m_hWnd);
  m_hWnd = nullptr;
  return result;
}

void CDialog::EndDialog(int nResult) {
  ::EndDialog(m_hWnd, nResult);
}

BOOL CDialog::OnInitDialog() {
  return TRUE;
}

void CDialog::OnOK() {
  EndDialog(IDOK);
}

void CDialog::OnCancel() {
  EndDialog(IDCANCEL);
}

INT_PTR CALLBACK CDialog::DialogProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* dialog = reinterpret_cast<CDialog*>(lParam);
    dialog->m_hWnd = hWnd;
    {
      std::lock_guard lock(dialogsLock);
      dialogs[hWnd] = dialog;
    }
    return dialog->OnInitDialog();
  }
  if (message == WM_COMMAND) {
    CDialog* dialog = dialogOf(hWnd);
    return dialog && dialog->OnCmdMsg(LOWORD(wParam), HIWORD(wParam));
  }
  return FALSE;
}
