// The platform class library: the small subset that dialog-based programs use.
// An application object, modal dialogs from templates, button-click message maps and
// message boxes captioned with the application name.
#pragma once
#include <windows.h>

#ifndef RC_INVOKED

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
  virtual const AFX_MSGMAP* GetMessageMap() const;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                              \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); }        \
  const AFX_MSGMAP* theClass::GetThisMessageMap() {                                         \
    typedef theClass ThisClass;                                                             \
    typedef baseClass TheBaseClass;                                                         \
    static const AFX_MSGMAP_ENTRY messageEntries[] = {

#define ON_BN_CLICKED(id, memberFxn)                                                        \
      {WM_COMMAND, BN_CLICKED, static_cast<UINT>(id),                                       \
       static_cast<AFX_PMSG>(&ThisClass::memberFxn)},

#define END_MESSAGE_MAP()                                                                   \
      {0, 0, 0, NULL}};                                                                     \
    /* A map without handlers names ThisClass nowhere else. */                              \
    (void)sizeof(ThisClass);                                                                \
    static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, messageEntries}; \
    return &messageMap;                                                                     \
  }
// clang-format on

// Root of every class that takes commands through a message map.
class CCmdTarget {
 public:
  virtual ~CCmdTarget() {}

  // Runs the handler of the first matching entry, searching this class's map and then
  // its bases'; FALSE when none matches.
  BOOL OnCmdMsg(UINT nID, UINT nCode);

 protected:
  static const AFX_MSGMAP* GetThisMessageMap();
  virtual const AFX_MSGMAP* GetMessageMap() const;
};

class CWnd : public CCmdTarget {
 public:
  CWnd() : m_hWnd(NULL) {}

  HWND m_hWnd;

  // With no caption the box is captioned with the application name.
  int MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption = NULL, UINT nType = MB_OK);
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
};

class CDialog : public CWnd {
 public:
  explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = NULL);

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
  explicit CWinApp(LPCTSTR lpszAppName = NULL);
  virtual ~CWinApp();

  virtual BOOL InitInstance();
  void SetRegistryKey(LPCTSTR lpszRegistryKey);

  LPCTSTR m_pszAppName;
  LPCTSTR m_pszRegistryKey;
  HINSTANCE m_hInstance;
  CWnd* m_pMainWnd;

 private:
  CWinApp(const CWinApp&);
  CWinApp& operator=(const CWinApp&);

  friend int AfxWinMain(HINSTANCE, HINSTANCE, LPWSTR, int);
  // The object's own copies of the names, NULL until set; freed with it.
  LPWSTR appName_;
  LPWSTR registryKey_;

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
