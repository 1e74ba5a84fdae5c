// Message maps: a chain of tables from the most derived class to CCmdTarget.
#include "afx_library.h"

// This is the chain's end: the null base getter stops the outer loop of OnCmdMsg, and the lone
// zero entry stops the inner one.
const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, nullptr}};
  static const AFX_MSGMAP map = {nullptr, entries};
  return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const {
  return GetThisMessageMap();
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, UINT nCode) {
  // The virtual call starts at the object's real class, so a derived entry for IDOK hides
  // CDialog's.
  for (const AFX_MSGMAP* map = GetMessageMap(); map != nullptr;
       map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* entry = map->lpEntries; entry->nMessage != 0; ++entry) {
      if (entry->nMessage == WM_COMMAND && entry->nCode == nCode && entry->nID == nID) {
        (this->*entry->pfn)();
        return TRUE;
      }
    }
  }
  return FALSE;
}
