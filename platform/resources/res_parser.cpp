// The .res file: a null entry, then entries of header (sizes, type, name, flags) and
// data, each DWORD-aligned.
#include <cwctype>

#include <ce/resources_host.h>

#include "resources/byte_reader.h"

namespace ce::resources {

namespace {

constexpr size_t kFixedHeader = 8;  // DataSize, HeaderSize
constexpr size_t kHeaderTail =
    16;  // DataVersion, MemoryFlags, LanguageId, Version, Characteristics

// An id is either 0xFFFF followed by a 16-bit number, or NUL-terminated text whose first character
// is the word already read; a first word of 0 is therefore empty text.
bool readId(ByteReader& r, Id& id) {
  uint16_t first;
  if (!r.u16(first)) return false;
  if (first == 0xFFFF) {
    id.isString = false;
    return r.u16(id.number);
  }
  id.isString = true;
  std::u16string rest;
  if (first == 0) {
    id.text.clear();
    return true;
  }
  if (!r.string(rest)) return false;
  // The first character was consumed by the test for 0xFFFF, so it is put back in front of the
  // rest.
  id.text = std::u16string(1, static_cast<char16_t>(first)) + rest;
  return true;
}

std::string at(size_t offset) {
  return " (entry at offset " + std::to_string(offset) + ")";
}

// One entry at `offset`; `next` is where the following one starts.
bool parseEntry(std::span<const uint8_t> bytes, size_t offset, Entry& entry, size_t& next,
                std::string& error) {
  ByteReader r(bytes, offset);
  uint32_t dataSize, headerSize;
  if (!r.u32(dataSize) || !r.u32(headerSize)) {
    error = "truncated entry header" + at(offset);
    return false;
  }
  // This cannot wrap: both reads above succeeded, so at least 8 bytes lie after the offset.
  size_t available = bytes.size() - offset;
  // The smallest header is 32 bytes: 8 for the two sizes, 8 for a type and a name of 4 bytes each,
  // and 16 for the tail.
  if (headerSize < kFixedHeader + 8 + kHeaderTail || headerSize > available) {
    error = "header size " + std::to_string(headerSize) + " does not fit" + at(offset);
    return false;
  }
  // Compared by subtraction, since adding two sizes taken from the file could overflow a 32-bit
  // size_t.
  if (dataSize > available - headerSize) {
    error = "data size " + std::to_string(dataSize) + " runs past the end" + at(offset);
    return false;
  }
  // The names must end inside the header.
  ByteReader h(bytes.first(offset + headerSize), offset + kFixedHeader);
  uint16_t language;
  // Padding is counted from the entry's start. With a numeric type and the name "AB", the ids end
  // at 8 + 4 + 6 = 18, the tail starts at 20, and the language is read at 26.
  if (!readId(h, entry.type) || !readId(h, entry.name) || !h.align(4, offset) || !h.skip(4 + 2) ||
      !h.u16(language) || !h.skip(8)) {
    error = "type or name runs past the header" + at(offset);
    return false;
  }
  entry.language = language;
  entry.offset = offset;
  entry.data = bytes.subspan(offset + headerSize, dataSize);
  next = offset + headerSize + dataSize;
  // Data of 5 bytes after a 32-byte header at offset 32 ends at 69, so the next entry is at 72.
  // After the last entry this may pass the end of the file, which simply ends the loop in parse.
  next += (4 - next % 4) % 4;
  return true;
}

}  // namespace

Parsed parse(std::span<const uint8_t> bytes) {
  Parsed result;
  size_t offset = 0;
  bool first = true;
  while (offset < bytes.size()) {
    Entry entry;
    size_t next;
    if (!parseEntry(bytes, offset, entry, next, result.error)) {
      // One malformed entry discards those before it, so a result with an error carries no
      // entries.
      result.entries.clear();
      return result;
    }
    bool isNull = !entry.type.isString && entry.type.number == 0;
    if (first && !isNull) {
      result.error = "no leading null entry";
      return result;
    }
    // Null entries further on are skipped as well, not only the leading one.
    if (!isNull) result.entries.push_back(std::move(entry));
    first = false;
    offset = next;
  }
  if (first) result.error = "empty";
  return result;
}

bool matches(const Id& id, LPCWSTR name) {
  if (!name) return false;
  if (IS_INTRESOURCE(name))
    return !id.isString && id.number == static_cast<uint16_t>(reinterpret_cast<uintptr_t>(name));
  if (name[0] == u'#') {
    uint32_t n = 0;
    const char16_t* p = name + 1;
    if (!*p) return false;
    for (; *p; ++p) {
      // The bound is tested before multiplying, so n stays below 655,360 and cannot overflow.
      // "#65536" gets through the loop but equals no 16-bit number.
      if (*p < u'0' || *p > u'9' || n > 0xFFFF) return false;
      n = n * 10 + (*p - u'0');
    }
    return !id.isString && id.number == n;
  }
  if (!id.isString) return false;
  size_t i = 0;
  for (; name[i] && i < id.text.size(); ++i)
    if (std::towupper(name[i]) != std::towupper(id.text[i])) return false;
  // Both must end together; otherwise one name would match as a prefix of the other.
  return !name[i] && i == id.text.size();
}

}  // namespace ce::resources
