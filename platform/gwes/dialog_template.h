// Dialog templates as stored in resources: DLGTEMPLATE and DLGTEMPLATEEX with their items.
// The parser takes a byte span and never reads outside it.
#pragma once
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <ce/resources_host.h>

namespace ce::gwes {

struct DialogItem {
  DWORD style = 0;
  DWORD exStyle = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  DWORD id = 0;
  ce::resources::Id cls;   // 0x0080 BUTTON, 0x0082 STATIC, ... or a class name
  ce::resources::Id text;  // an ordinal names a resource (the picture of a static)
  std::span<const uint8_t> creationData;
};

struct DialogTemplate {
  bool extended = false;
  DWORD style = 0;
  DWORD exStyle = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  std::optional<ce::resources::Id> menu;
  std::optional<ce::resources::Id> cls;
  std::u16string title;
  uint16_t pointSize = 0;  // 0 without DS_SETFONT
  std::u16string fontName;
  std::vector<DialogItem> items;
};

std::optional<DialogTemplate> parseDialogTemplate(std::span<const uint8_t> bytes,
                                                  std::string& error);

}  // namespace ce::gwes
