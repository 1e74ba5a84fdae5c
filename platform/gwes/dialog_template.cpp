/*
 * Decodes a dialog template from bytes into a DialogTemplate, reading the header first and then as
 * many items as it counts. One ByteReader moves through the span in format order, so a field must
 * be read even when its value is dropped. A failed read gives up the whole template and puts a
 * message in the error string. Creation data stays a view into the input, so the bytes must
 * outlive the parsed template.
 */
#include "gwes/dialog_template.h"

#include "resources/byte_reader.h"

namespace ce::gwes {

namespace {

using ce::resources::ByteReader;
using ce::resources::Id;

// A menu, class or text field: 0x0000 none, 0xFFFF and an ordinal, or a string.
bool readField(ByteReader& r, std::optional<Id>& out) {
  uint16_t first;
  if (!r.u16(first)) return false;
  if (first == 0) {
    out.reset();
    return true;
  }
  Id id;
  if (first == 0xFFFF) {
    if (!r.u16(id.number)) return false;
    out = id;
    return true;
  }
  // The word already read is the string's first character, so it goes back in front of the rest:
  // "OK" arrives as 'O' and then "K".
  id.isString = true;
  std::u16string rest;
  if (!r.string(rest)) return false;
  id.text = std::u16string(1, static_cast<char16_t>(first)) + rest;
  out = id;
  return true;
}

bool readItem(ByteReader& r, bool extended, DialogItem& item, std::span<const uint8_t> bytes) {
  // Items start on a four-byte boundary, whatever length the strings or data before them had.
  if (!r.align(4)) return false;
  uint32_t helpId, id32 = 0;
  uint16_t id16 = 0;
  // The two layouts order the styles differently: extended has help id, extended style, style;
  // classic has style, extended style.
  if (extended) {
    if (!r.u32(helpId) || !r.u32(item.exStyle) || !r.u32(item.style)) return false;
  } else {
    if (!r.u32(item.style) || !r.u32(item.exStyle)) return false;
  }
  if (!r.i16(item.x) || !r.i16(item.y) || !r.i16(item.cx) || !r.i16(item.cy)) return false;
  if (extended ? !r.u32(id32) : !r.u16(id16)) return false;
  item.id = extended ? id32 : id16;
  std::optional<Id> cls, text;
  if (!readField(r, cls) || !readField(r, text)) return false;
  if (!cls) return false;
  item.cls = *cls;
  if (text)
    item.text = *text;
  else
    item.text.isString = true;
  uint16_t extra;
  if (!r.u16(extra)) return false;
  // Classic templates count the size word itself; extended ones only the data after it.
  size_t dataBytes = extended ? extra : (extra >= 2 ? extra - 2u : 0u);
  // This check must precede subspan, whose behaviour is undefined for a range outside the span.
  if (dataBytes > r.remaining()) return false;
  // The view starts at the size word just read. With the reader at 100 and 4 data bytes it covers
  // 98 to 103.
  item.creationData = bytes.subspan(r.pos() - 2, dataBytes + 2);
  if (!dataBytes) item.creationData = {};
  return r.skip(dataBytes);
}

}  // namespace

std::optional<DialogTemplate> parseDialogTemplate(std::span<const uint8_t> bytes,
                                                  std::string& error) {
  ByteReader r(bytes);
  DialogTemplate t;
  uint16_t version = 0, signature = 0, count = 0;
  uint32_t helpId;
  if (!r.u16(version) || !r.u16(signature)) {
    error = "dialog template too short";
    return std::nullopt;
  }
  t.extended = version == 1 && signature == 0xFFFF;
  bool ok;
  if (t.extended) {
    ok = r.u32(helpId) && r.u32(t.exStyle) && r.u32(t.style);
  } else {
    // In a classic template the two words just read are the halves of the style, so reading starts
    // over.
    r.seek(0);
    ok = r.u32(t.style) && r.u32(t.exStyle);
  }
  ok = ok && r.u16(count) && r.i16(t.x) && r.i16(t.y) && r.i16(t.cx) && r.i16(t.cy);
  std::optional<Id> title;
  ok = ok && readField(r, t.menu) && readField(r, t.cls) && readField(r, title);
  if (ok && title) t.title = title->text;
  if (ok && (t.style & DS_SETFONT)) {
    ok = r.u16(t.pointSize);
    // Extended templates put weight, italic and charset between point size and face name. They are
    // read to reach the name.
    if (ok && t.extended) {
      uint16_t weight;
      uint8_t italic, charset;
      ok = r.u16(weight) && r.u8(italic) && r.u8(charset);
    }
    ok = ok && r.string(t.fontName);
  }
  if (!ok) {
    error = "dialog template header runs past the end";
    return std::nullopt;
  }
  for (uint16_t i = 0; i < count; ++i) {
    DialogItem item;
    if (!readItem(r, t.extended, item, bytes)) {
      error = "dialog item " + std::to_string(i) + " runs past the end";
      return std::nullopt;
    }
    t.items.push_back(std::move(item));
  }
  return t;
}

}  // namespace ce::gwes
