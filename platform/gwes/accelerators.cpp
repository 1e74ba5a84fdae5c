// Accelerator tables from RT_ACCELERATOR resources: entries of 8 bytes (flags, padding,
// key, command, padding), the last one flagged 0x80.
#include "gwes/accelerators.h"

#include <mutex>
#include <set>
#include <vector>

#include <ce/resources_host.h>

#include "gwes/keyboard.h"
#include "resources/byte_reader.h"
#include "kernel/scheduler/platform_call.h"

namespace {

constexpr uint8_t kLastEntry = 0x80;

struct Accelerator {
  uint8_t flags;
  uint16_t key;
  uint16_t command;
};

// The HACCEL given to programs is the address of one of these. The table is owned by gTables from
// its insertion until it is destroyed.
struct Table {
  std::vector<Accelerator> entries;
  std::thread::id owner;  // the loading thread; its tables go when it ends
};

// Guards gTables and the tables in it; a table may be deleted by another thread once this is
// released.
std::mutex gMutex;
std::set<Table*> gTables;

// Needs gMutex. The handle is only compared with known addresses before use, so a stale or made-up
// one gives null without being dereferenced.
Table* tableOf(HACCEL h) {
  auto* t = reinterpret_cast<Table*>(h);
  return gTables.count(t) ? t : nullptr;
}

bool matches(const Accelerator& a, const MSG& msg) {
  bool alt = msg.lParam & ce::gwes::kAltDownBit;
  bool virtualKey = a.flags & FVIRTKEY;
  if (virtualKey) {
    if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) return false;
    bool shift = msg.lParam & ce::gwes::kShiftDownBit;
    bool control = msg.lParam & ce::gwes::kControlDownBit;
    // Modifiers must match exactly: an entry for Ctrl+S does not fire while Shift is also down.
    return a.key == msg.wParam && alt == bool(a.flags & FALT) && shift == bool(a.flags & FSHIFT) &&
           control == bool(a.flags & FCONTROL);
  }
  // Character entries ignore Shift and Ctrl, since the character code already reflects them; only
  // Alt is compared.
  if (msg.message != WM_CHAR && msg.message != WM_SYSCHAR) return false;
  return a.key == msg.wParam && alt == bool(a.flags & FALT);
}

}  // namespace

extern "C" HACCEL WINAPI LoadAcceleratorsW(HINSTANCE hInstance, LPCWSTR lpTableName) {
  CE_PLATFORM_LEAF("LoadAcceleratorsW");
  auto bytes = ce::resources::find(hInstance, lpTableName, RT_ACCELERATOR);
  if (!bytes) return nullptr;
  auto table = new Table;
  table->owner = std::this_thread::get_id();
  ce::resources::ByteReader r(*bytes);
  for (;;) {
    uint8_t flags, pad8;
    uint16_t key, command, pad16;
    // A resource that ends early keeps the entries read so far and drops the incomplete one.
    if (!r.u8(flags) || !r.u8(pad8) || !r.u16(key) || !r.u16(command) || !r.u16(pad16)) break;
    // The end mark is stripped so that the stored flags hold only matching conditions.
    table->entries.push_back(Accelerator{static_cast<uint8_t>(flags & ~kLastEntry), key, command});
    if (flags & kLastEntry) break;
  }
  // The table is published only once complete, so the parsing above needs no lock.
  std::lock_guard lock(gMutex);
  gTables.insert(table);
  return reinterpret_cast<HACCEL>(table);
}

namespace ce::gwes {

void destroyAcceleratorsOfThread(std::thread::id thread) {
  std::lock_guard lock(gMutex);
  // Erasing from the set invalidates only that element's iterator, so the walk continues from the
  // one erase returns.
  for (auto it = gTables.begin(); it != gTables.end();) {
    if ((*it)->owner != thread) {
      ++it;
      continue;
    }
    delete *it;
    it = gTables.erase(it);
  }
}

}  // namespace ce::gwes

extern "C" BOOL WINAPI DestroyAcceleratorTable(HACCEL hAccel) {
  CE_PLATFORM_LEAF("DestroyAcceleratorTable");
  std::lock_guard lock(gMutex);
  Table* t = tableOf(hAccel);
  if (!t) return FALSE;
  gTables.erase(t);
  delete t;
  return TRUE;
}

extern "C" int WINAPI TranslateAcceleratorW(HWND hWnd, HACCEL hAccTable, LPMSG lpMsg) {
  CE_PLATFORM_LEAF("TranslateAcceleratorW");
  if (!lpMsg || !IsWindow(hWnd)) return 0;
  uint16_t command = 0;
  {
    std::lock_guard lock(gMutex);
    Table* t = tableOf(hAccTable);
    if (!t) return 0;
    bool found = false;
    // The first matching entry wins, so order in the resource matters when two share a key.
    for (const Accelerator& a : t->entries)
      if (matches(a, *lpMsg)) {
        command = a.command;
        found = true;
        break;
      }
    if (!found) return 0;
  }
  // Sent after gMutex is released, because the window procedure may itself load or destroy a
  // table. The 1 in the high word marks an accelerator: command 100 arrives as 0x00010064.
  SendMessageW(hWnd, WM_COMMAND, MAKEWPARAM(command, 1), 0);
  // The message counts as translated whatever the window procedure returned.
  return 1;
}
