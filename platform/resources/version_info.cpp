// The VERSIONINFO block: nodes of length, value length, type, key, value and children.
#include <ce/resources_host.h>

#include "resources/byte_reader.h"

namespace ce::resources {

namespace {

constexpr uint32_t kFixedSignature = 0xFEEF04BD;

// The spans are views into the bytes being parsed, so a node must not outlive them; only the key
// is a copy.
struct Node {
  std::u16string key;
  uint16_t type = 0;
  std::span<const uint8_t> value;  // bytes (for text nodes, the UTF-16 characters)
  std::span<const uint8_t> children;
};

bool readNode(std::span<const uint8_t> bytes, size_t offset, Node& node, size_t& next) {
  ByteReader r(bytes, offset);
  uint16_t length, valueLength;
  if (!r.u16(length) || !r.u16(valueLength) || !r.u16(node.type)) return false;
  // The length covers the whole node, including its three 16-bit fields, hence at least 6. The
  // upper bound must hold before the bytes are cut to the node below.
  if (length < 6 || length > bytes.size() - offset) return false;
  // From here reads stop at the node's own end, so a key or value cannot run into the following
  // node.
  auto own = bytes.first(offset + length);
  ByteReader n(own, r.pos());
  if (!n.string(node.key) || !n.align(4, offset)) return false;
  // Text nodes count their value in UTF-16 characters, others in bytes: a value length of 5 means
  // 10 bytes for type 1 and 5 bytes otherwise.
  size_t valueBytes = node.type == 1 ? size_t(valueLength) * 2 : valueLength;
  if (valueBytes > n.remaining()) return false;
  node.value = own.subspan(n.pos(), valueBytes);
  n.skip(valueBytes);
  // This may fail when the node ends right after its value without padding. The position then
  // stays, and at most 2 leftover bytes become the children, too few for readChildren to see a
  // node in.
  n.align(4, offset);
  node.children = own.subspan(n.pos());
  next = offset + length;
  // A node of length 58 at offset 0 puts the next at 60. Offsets start at 0 and stay multiples of
  // 4, so padding counted from the node and from the span agree.
  next += (4 - next % 4) % 4;
  return true;
}

bool readChildren(std::span<const uint8_t> bytes, std::vector<Node>& out) {
  size_t offset = 0;
  // Fewer than 6 bytes cannot hold a node's fields, so such a remainder ends the walk without an
  // error.
  while (offset + 6 <= bytes.size()) {
    Node node;
    size_t next;
    if (!readNode(bytes, offset, node, next)) return false;
    out.push_back(node);
    offset = next;
  }
  return true;
}

// Stops at a NUL or at the end of the value, whichever comes first, so the terminator may be
// absent.
std::u16string text(std::span<const uint8_t> value) {
  std::u16string s;
  ByteReader r(value);
  uint16_t c;
  while (r.u16(c) && c) s.push_back(static_cast<char16_t>(c));
  return s;
}

// The high half of each number comes first: 0x00010002 and 0x00030004 give 1, 2, 3, 4.
void split(uint32_t ms, uint32_t ls, std::array<uint16_t, 4>& v) {
  v = {static_cast<uint16_t>(ms >> 16), static_cast<uint16_t>(ms), static_cast<uint16_t>(ls >> 16),
       static_cast<uint16_t>(ls)};
}

}  // namespace

// Tables are searched in file order and the first one holding the key wins; unlike resource names,
// keys are compared with case.
std::optional<std::u16string> VersionInfo::value(std::u16string_view key) const {
  for (const StringTable& t : strings)
    for (const auto& [k, v] : t.values)
      if (k == key) return v;
  return std::nullopt;
}

std::optional<VersionInfo> parseVersionInfo(std::span<const uint8_t> bytes, std::string& error) {
  Node root;
  size_t next;
  if (!readNode(bytes, 0, root, next) || root.key != u"VS_VERSION_INFO") {
    error = "not a version block";
    return std::nullopt;
  }
  VersionInfo info;
  ByteReader fixed(root.value);
  uint32_t signature, structVersion, fileMs, fileLs, productMs, productLs;
  // The structure version is read only to step over it. The root's value must hold these six
  // numbers, 24 bytes; whatever follows them is not read.
  if (!fixed.u32(signature) || signature != kFixedSignature || !fixed.u32(structVersion) ||
      !fixed.u32(fileMs) || !fixed.u32(fileLs) || !fixed.u32(productMs) || !fixed.u32(productLs)) {
    error = "no fixed file information";
    return std::nullopt;
  }
  split(fileMs, fileLs, info.fileVersion);
  split(productMs, productLs, info.productVersion);
  std::vector<Node> sections;
  if (!readChildren(root.children, sections)) {
    error = "malformed version block";
    return std::nullopt;
  }
  for (const Node& section : sections) {
    std::vector<Node> items;
    if (!readChildren(section.children, items)) {
      error = "malformed version section";
      return std::nullopt;
    }
    // For strings there are three levels: the section, a table per item, and the key and value
    // pairs inside it.
    for (const Node& item : items) {
      if (section.key == u"StringFileInfo") {
        StringTable table{item.key, {}};
        std::vector<Node> strings;
        if (!readChildren(item.children, strings)) {
          error = "malformed string table";
          return std::nullopt;
        }
        for (const Node& s : strings) table.values.emplace_back(s.key, text(s.value));
        info.strings.push_back(std::move(table));
      } else if (section.key == u"VarFileInfo" && item.key == u"Translation") {
        ByteReader r(item.value);
        uint16_t language, codePage;
        // Language goes in the low half and code page in the high half: 0x0409 and 0x04B0 give
        // 0x04B00409. A pair cut short is dropped.
        while (r.u16(language) && r.u16(codePage))
          info.translations.push_back(language | static_cast<uint32_t>(codePage) << 16);
      }
    }
  }
  return info;
}

std::optional<VersionInfo> versionInfo(HMODULE module, std::string& error) {
  auto bytes = find(module, MAKEINTRESOURCEW(1), RT_VERSION);
  if (!bytes) {
    error = "no version resource";
    return std::nullopt;
  }
  return parseVersionInfo(*bytes, error);
}

}  // namespace ce::resources
