/*
 * Decodes dialog templates and version resources from their binary form into plain structs that
 * tests can compare. resourceBytes() finds the data in a module, and the two parse functions walk
 * it with a Reader, which keeps one running offset. Reads past the end give zeros instead of
 * failing, so the loops carry their own end checks.
 */
#include "resource_reader.h"

#include <cstring>

namespace installer_test {
namespace {

class Reader {
 public:
  explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  size_t offset() const { return offset_; }
  void seek(size_t offset) { offset_ = offset; }
  // Rounds up to a multiple counted from the start of the data: with 4, offset 5 becomes 8 and 8
  // stays.
  void align(size_t to) { offset_ = (offset_ + to - 1) / to * to; }
  bool atEnd() const { return offset_ >= bytes_.size(); }

  uint16_t u16() {
    uint16_t v = 0;
    if (offset_ + 2 <= bytes_.size()) std::memcpy(&v, bytes_.data() + offset_, 2);
    // Advances even when nothing was left to read, so text() and the item loop still reach the
    // end.
    offset_ += 2;
    return v;
  }
  uint32_t u32() {
    uint32_t low = u16();
    return low | static_cast<uint32_t>(u16()) << 16;
  }
  std::u16string text() {
    std::u16string s;
    while (!atEnd()) {
      char16_t c = u16();
      if (c == 0) break;
      s += c;
    }
    return s;
  }
  // A name or an ordinal (0xFFFF then the number, written "#n").
  std::u16string nameOrOrdinal() {
    // Looks ahead without consuming, since an ordinary name must still be read from its first
    // character. The bytes FF FF 80 00 give "#128".
    if (offset_ + 2 <= bytes_.size() && bytes_[offset_] == 0xFF && bytes_[offset_ + 1] == 0xFF) {
      u16();
      std::string digits = std::to_string(u16());
      return u"#" + std::u16string(digits.begin(), digits.end());
    }
    return text();
  }

 private:
  std::span<const uint8_t> bytes_;
  size_t offset_ = 0;
};

// One node of the version tree: length, value length, type, key, value, children.
void versionNode(Reader& in, size_t end, std::u16string_view parent, VersionInfo& info) {
  size_t start = in.offset();
  uint16_t length = in.u16();
  uint16_t valueLength = in.u16();
  uint16_t type = in.u16();
  std::u16string key = in.text();
  in.align(4);
  // A child can't reach beyond its parent, whatever length it states.
  size_t nodeEnd = std::min(end, start + length);
  size_t valueStart = in.offset();
  if (key == u"VS_VERSION_INFO" && valueLength >= 52) {
    // 52 bytes is the size of VS_FIXEDFILEINFO; its first 8, the signature and structure version,
    // are skipped. Each version half packs two numbers, so 0x00010002 gives 1 and 2.
    in.seek(valueStart + 8);
    uint32_t fileMs = in.u32(), fileLs = in.u32(), productMs = in.u32(), productLs = in.u32();
    info.file[0] = fileMs >> 16, info.file[1] = fileMs & 0xFFFF;
    info.file[2] = fileLs >> 16, info.file[3] = fileLs & 0xFFFF;
    info.product[0] = productMs >> 16, info.product[1] = productMs & 0xFFFF;
    info.product[2] = productLs >> 16, info.product[3] = productLs & 0xFFFF;
  } else if (key == u"Translation") {
    for (uint16_t i = 0; i < valueLength / 2; ++i) info.translation.push_back(in.u16());
  } else if (type == 1 && valueLength > 0) {
    // The parent's key is that of the string table, so equal names in different languages stay
    // apart.
    info.strings[std::u16string(parent)][key] = in.text();
  }
  // Values of text nodes count characters, of binary nodes bytes.
  in.seek(valueStart + (type == 1 ? valueLength * 2 : valueLength));
  in.align(4);
  // A node header needs three 16-bit fields, 6 bytes; a shorter rest is padding.
  while (in.offset() + 6 <= nodeEnd) {
    size_t before = in.offset();
    versionNode(in, nodeEnd, key, info);
    // A child of length 0 leaves the offset at its own start, and the loop would never end.
    if (in.offset() <= before) break;
    in.align(4);
  }
  in.seek(nodeEnd);
}

}  // namespace

// The span points into the module's own resource data, so it must not be used after the module is
// unloaded.
std::span<const uint8_t> resourceBytes(HMODULE module, LPCWSTR type, WORD id) {
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), type);
  if (!found) return {};
  auto* data = static_cast<const uint8_t*>(LockResource(LoadResource(module, found)));
  return data ? std::span<const uint8_t>(data, SizeofResource(module, found))
              : std::span<const uint8_t>();
}

DialogTemplate parseDialog(std::span<const uint8_t> bytes) {
  Reader in(bytes);
  DialogTemplate dialog{};
  dialog.style = in.u32();
  dialog.exStyle = in.u32();
  uint16_t count = in.u16();
  // The cast keeps the sign: 0xFFFF becomes -1.
  dialog.x = static_cast<short>(in.u16());
  dialog.y = static_cast<short>(in.u16());
  dialog.cx = static_cast<short>(in.u16());
  dialog.cy = static_cast<short>(in.u16());
  in.nameOrOrdinal();  // menu
  in.nameOrOrdinal();  // class
  dialog.caption = in.text();
  // Size and font are present only with this style; reading them without it would swallow the
  // start of the first item.
  if (dialog.style & DS_SETFONT) {
    dialog.pointSize = in.u16();
    dialog.font = in.text();
  }
  for (uint16_t i = 0; i < count && !in.atEnd(); ++i) {
    // Each item starts on a 4-byte boundary, while the texts before it can end on any even offset.
    in.align(4);
    DialogItem item{};
    item.style = in.u32();
    item.exStyle = in.u32();
    item.x = static_cast<short>(in.u16());
    item.y = static_cast<short>(in.u16());
    item.cx = static_cast<short>(in.u16());
    item.cy = static_cast<short>(in.u16());
    item.id = in.u16();
    item.className = in.nameOrOrdinal();
    item.text = in.nameOrOrdinal();
    uint16_t extra = in.u16();
    // Skips the item's creation data, so that the next item is read from its true start.
    in.seek(in.offset() + extra);
    dialog.items.push_back(item);
  }
  return dialog;
}

VersionInfo parseVersion(std::span<const uint8_t> bytes) {
  VersionInfo info{};
  Reader in(bytes);
  versionNode(in, bytes.size(), u"", info);
  return info;
}

}  // namespace installer_test
