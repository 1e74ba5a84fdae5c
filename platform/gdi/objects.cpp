/*
 * One table, shared by the whole process, maps handle numbers to objects. A caller takes
 * lockObjects first and keeps it while using any pointer from findObject. Lookups and changes go
 * through readyTable, which creates the stock objects on first use. Inserting and erasing also
 * adjust the live counts, which leave stock objects out.
 */
#include "gdi/objects.h"

#include <map>
#include <unordered_map>

#include "ce/live_counts.h"

namespace ce::gdi {
namespace {

// Far from null and from small integers that a caller might pass by mistake.
constexpr uintptr_t kFirstHandle = 0x6D000000;

struct Table {
  std::mutex lock;
  std::unordered_map<uintptr_t, Object> objects;
  uintptr_t next = kFirstHandle;
  std::map<int, HGDIOBJ> stock;
};

Table& table() {
  static Table t;
  return t;
}

const char* countName(const Object& object) {
  return std::holds_alternative<DeviceContext>(object.value) ? "dcs" : "gdi-objects";
}

HGDIOBJ add(Table& t, Object object) {
  uintptr_t handle = t.next;
  // The number only rises, even after an erase. The twelve stock objects take 0x6D000000 to
  // 0x6D00002C, so the first inserted one gets 0x6D000030.
  t.next += 4;
  t.objects.emplace(handle, std::move(object));
  return reinterpret_cast<HGDIOBJ>(handle);
}

void addStock(Table& t, int index, decltype(Object::value) value) {
  // Calls add directly, so stock objects are never counted, matching eraseObject, which refuses to
  // remove them.
  t.stock[index] = add(t, Object{std::move(value), true, 0});
}

// Stock fonts: 10 pixels of DejaVu Sans average 6 x 13, the usual dialog base units; the
// system font is its bold cut.
constexpr int kStockFontPixels = 10;

void makeStock(Table& t) {
  addStock(t, WHITE_BRUSH, Brush{false, RGB(255, 255, 255)});
  addStock(t, LTGRAY_BRUSH, Brush{false, RGB(192, 192, 192)});
  addStock(t, GRAY_BRUSH, Brush{false, RGB(128, 128, 128)});
  addStock(t, DKGRAY_BRUSH, Brush{false, RGB(64, 64, 64)});
  addStock(t, BLACK_BRUSH, Brush{false, RGB(0, 0, 0)});
  addStock(t, NULL_BRUSH, Brush{true, 0});
  addStock(t, WHITE_PEN, Pen{PS_SOLID, 1, RGB(255, 255, 255)});
  addStock(t, BLACK_PEN, Pen{PS_SOLID, 1, RGB(0, 0, 0)});
  addStock(t, NULL_PEN, Pen{PS_NULL, 1, 0});
  addStock(t, SYSTEM_FONT, Font{kStockFontPixels, true});
  addStock(t, DEFAULT_GUI_FONT, Font{kStockFontPixels, false});
  addStock(t, kDefaultBitmap, Bitmap{1, 1, {0}});
}

Table& readyTable() {
  Table& t = table();
  // This test has no protection of its own; the caller's lock keeps two threads from both filling
  // the table.
  if (t.stock.empty()) makeStock(t);
  return t;
}

}  // namespace

std::unique_lock<std::mutex> lockObjects() {
  // Uses table, not readyTable, because the stock may only be made once the lock is held.
  return std::unique_lock(table().lock);
}

HGDIOBJ insertObject(Object object) {
  // Counted before the move, while the variant still tells its type.
  ce::live::adjust(countName(object), 1);
  return add(readyTable(), std::move(object));
}

Object* findObject(HGDIOBJ handle) {
  Table& t = readyTable();
  auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
  return it == t.objects.end() ? nullptr : &it->second;
}

void eraseObject(HGDIOBJ handle) {
  Table& t = readyTable();
  auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
  if (it == t.objects.end() || it->second.stock) return;
  ce::live::adjust(countName(it->second), -1);
  t.objects.erase(it);
}

HGDIOBJ stockObject(int index) {
  Table& t = readyTable();
  auto it = t.stock.find(index);
  return it == t.stock.end() ? nullptr : it->second;
}

}  // namespace ce::gdi
