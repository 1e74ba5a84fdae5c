#include "kernel/wide_text.h"

namespace ce::text {

char16_t fold(char16_t c) {
  if (c >= u'A' && c <= u'Z') return c + 32;
  // 0xD7 is the multiplication sign in the middle of the Latin-1 capitals and has no lower case.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  if (c >= 0x410 && c <= 0x42F) return c + 32;
  // This Cyrillic block lies 80 below its small letters, not 32: U+0401 folds to U+0451.
  if (c >= 0x400 && c <= 0x40F) return c + 80;
  return c;
}

std::u16string folded(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) c = fold(c);
  return out;
}

bool equalFolded(std::u16string_view a, std::u16string_view b) {
  return compareFolded(a, b) == 0;
}

// The first differing folded unit decides; if there is none, the shorter string comes first. The
// registry keeps child keys sorted by this order, so changing fold() changes where they belong.
int compareFolded(std::u16string_view a, std::u16string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    char16_t x = fold(a[i]);
    char16_t y = fold(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

size_t length(const char16_t* text) {
  if (!text) return 0;
  size_t n = 0;
  while (text[n]) ++n;
  return n;
}

std::u16string_view view(const char16_t* text) {
  // A null pointer yields a view of a static empty literal, so the view's data pointer is not
  // null.
  return {text ? text : u"", length(text)};
}

}  // namespace ce::text
