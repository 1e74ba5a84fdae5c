// The platform class library: the small subset that dialog-based programs use.
// An application object, modal dialogs from templates, button-click message maps and
// message boxes captioned with the application name.
#pragma once
#include <windows.h>

#ifndef RC_INVOKED
#include <string>

class CCmdTarget;
class CWinApp;

typedef void (CCmdTarget::*AFX_PMSG)();

struct AFX_MSGMAP_ENTRY {
  UINT nMessage;  // WM_COMMAND, or 0 for the end of the table
  UINT nCode;     // notification code, e.g. BN_CLICKED
  UINT nID;       // control id
  AFX_PMSG pfn;
};

struct AFX_MSGMAP {
  const AFX_MSGMAP* (*pfnGetBaseMap)();
  const AFX_MSGMAP_ENTRY* lpEntries;
};

// clang-format off
#define DECLARE_MESSAGE_MAP()                                                               \
 protected:                                                                                 \
  static const AFX_MSGMAP* GetThisMessageMap();                                             \
  const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                              \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); }        \
  const AFX_MSGMAP* theClass::GetThisMessageMap() {                                         \
    using ThisClass [[maybe_unused]] = theClass;                                            \
    using TheBaseClass = baseClass;                                                         \
    static const AFX_MSGMAP_ENTRY messageEntries[] = {

#define ON_BN_CLICKED(id, memberFxn)                                                        \
      {WM_COMMAND, BN_CLICKED, static_cast<UINT>(id),                                       \
       static_cast<AFX_PMSG>(&ThisClass::memberFxn)},

#define END_MESSAGE_MAP()                                                                   \
      {0, 0, 0, nullptr}};                                                                  \
    static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, messageEntries}; \
    return &messageMap;                                                                     \
  }
// clang-format on

// Root of every class that takes commands through a message map.
class CCmdTarget {
 public:
  virtual ~CCmdTarget() = default;

  // Runs the handler of the first matching entry, searching this class's map and then
  // its bases'; FALSE when none matches.
  BOOL OnCmdMsg(UINT nID, UINT nCode);

 protected:
  static const AFX_MSGMAP* GetThisMessageMap();
  virtual const AFX_MSGMAP* GetMessageMap() const;
};

class CWnd : public CCmdTarget {
 public:
  HWND m_hWnd = nullptr;

  // With no caption the box is captioned with the application name.
  int MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption = nullptr, UINT nType = MB_OK);
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
};

class CDialog : public CWnd {
 public:
  explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);

  // Runs the dialog template modally; the result passed to EndDialog, or -1 when the
  // dialog could not be created.
  virtual INT_PTR DoModal();
  void EndDialog(int nResult);

 protected:
  virtual BOOL OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();

 private:
  static INT_PTR CALLBACK DialogProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

  UINT m_nIDTemplate;
  CWnd* m_pParentWnd;

  DECLARE_MESSAGE_MAP()
};

class CWinApp : public CCmdTarget {
 public:
  // With no name the application name is the module's file name without folder and
  // extension.
  explicit CWinApp(LPCTSTR lpszAppName = nullptr);
  ~CWinApp() override;
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  virtual BOOL InitInstance();
  void SetRegistryKey(LPCTSTR lpszRegistryKey);

  LPCTSTR m_pszAppName = nullptr;
  LPCTSTR m_pszRegistryKey = nullptr;
  HINSTANCE m_hInstance = nullptr;
  CWnd* m_pMainWnd = nullptr;

 private:
  friend int AfxWinMain(HINSTANCE, HINSTANCE, LPWSTR, int);
  std::basic_string<WCHAR> appName_;
  std::basic_string<WCHAR> registryKey_;

  DECLARE_MESSAGE_MAP()
};

// Of the program running on this thread.
HINSTANCE AfxGetInstanceHandle();
LPCTSTR AfxGetAppName();

// The library's program entry, called by the program's WinMain: takes the application
// object that the program's module (hInstance) constructed, names it, runs InitInstance and
// ends the program when it returns FALSE (otherwise after a message loop, when WM_QUIT
// arrives).
int AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR lpCmdLine, int nShowCmd);

#endif  // RC_INVOKED
