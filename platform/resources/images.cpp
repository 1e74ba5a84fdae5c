// Icons and bitmaps from a module's resources.
#include <cstdlib>

#include <ce/resources_host.h>

#include "gdi/gdi_internal.h"
#include "resources/byte_reader.h"
#include "kernel/scheduler/platform_call.h"

namespace {

struct IconChoice {
  uint16_t id = 0;
  int size = 0;
  int bits = 0;
};

// From an icon group, the image nearest to `wanted` pixels, the deeper one on a tie.
bool chooseIcon(std::span<const uint8_t> group, int wanted, IconChoice& best) {
  ce::resources::ByteReader r(group);
  uint16_t reserved, type, count;
  if (!r.u16(reserved) || !r.u16(type) || !r.u16(count) || type != 1) return false;
  bool found = false;
  for (uint16_t i = 0; i < count; ++i) {
    uint8_t width, height, colors, pad;
    uint16_t planes, bits, id;
    uint32_t bytes;
    // An entry cut short fails the whole group, even when earlier entries were read in full.
    if (!r.u8(width) || !r.u8(height) || !r.u8(colors) || !r.u8(pad) || !r.u16(planes) ||
        !r.u16(bits) || !r.u32(bytes) || !r.u16(id))
      return false;
    // The width is one byte, which cannot hold 256, so the format writes that size as 0.
    int size = width ? width : 256;
    // Distance from the wanted size decides first, then depth. With 32 wanted, a 16-pixel image at
    // 4 bits and a 48-pixel one at 8 bits are both 16 away, so the 48-pixel one wins; on equal
    // depth too, the earlier entry stays.
    bool better = !found || std::abs(size - wanted) < std::abs(best.size - wanted) ||
                  (std::abs(size - wanted) == std::abs(best.size - wanted) && bits > best.bits);
    if (better) best = IconChoice{id, size, bits};
    found = true;
  }
  return found;
}

// Takes two lookups: the group lists the sizes on offer, and the id chosen from it names the
// RT_ICON entry that holds the picture. A failed find has already set the last error; only a group
// that yields no choice sets it here.
HICON loadIcon(HINSTANCE instance, LPCWSTR name, int wanted) {
  auto group = ce::resources::find(instance, name, RT_GROUP_ICON);
  if (!group) return nullptr;
  IconChoice choice;
  if (!chooseIcon(*group, wanted, choice)) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  auto image = ce::resources::find(instance, MAKEINTRESOURCEW(choice.id), RT_ICON);
  if (!image) return nullptr;
  return ce::gdi::createIconFromImage(image->data(), image->size());
}

}  // namespace

extern "C" HICON WINAPI LoadIconW(HINSTANCE hInstance, LPCWSTR lpIconName) {
  CE_PLATFORM_LEAF("LoadIconW");
  return loadIcon(hInstance, lpIconName, GetSystemMetrics(SM_CXICON));
}

extern "C" HBITMAP WINAPI LoadBitmapW(HINSTANCE hInstance, LPCWSTR lpBitmapName) {
  CE_PLATFORM_LEAF("LoadBitmapW");
  auto dib = ce::resources::find(hInstance, lpBitmapName, RT_BITMAP);
  if (!dib) return nullptr;
  return ce::gdi::createBitmapFromDib(dib->data(), dib->size());
}

extern "C" HANDLE WINAPI LoadImageW(HINSTANCE hInst, LPCWSTR name, UINT type, int cx, int cy,
                                    UINT fuLoad) {
  CE_PLATFORM_LEAF("LoadImageW");
  if (type == IMAGE_BITMAP) return LoadBitmapW(hInst, name);
  // The width alone picks the image; zero or less stands for the system's icon width.
  if (type == IMAGE_ICON) return loadIcon(hInst, name, cx > 0 ? cx : GetSystemMetrics(SM_CXICON));
  SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}

extern "C" BOOL WINAPI DestroyIcon(HICON hIcon) {
  CE_PLATFORM_LEAF("DestroyIcon");
  // Icons are destroyed as GDI objects, so what createIconFromImage returns has to be a handle
  // DeleteObject accepts.
  return DeleteObject(hIcon);
}
