/*
 * Checks the wide-character formatting and string calls of the Windows API against literal
 * results. Each table row pairs an expected string with a lambda that makes the variadic call, so
 * a row can pass whatever argument types its format needs, and one loop runs and compares them
 * all. The other tests call the API directly on local buffers.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>

namespace {

std::u16string format(const char16_t* fmt, ...) {
  WCHAR buffer[1100];
  va_list args;
  va_start(args, fmt);
  int n = wvsprintfW(buffer, fmt, args);
  va_end(args);
  // Checked on every call: the returned count leaves out the terminator.
  EXPECT_EQ(n, lstrlenW(buffer));
  return buffer;
}

struct Case {
  std::u16string expected;
  std::function<std::u16string()> made;
};

TEST(Wsprintf, FormatsTheDocumentedConversions) {
  // The h row passes values wider than 16 bits: 0x1FFFF must be cut to 65535 or ffff, and 0xFFFF
  // read as signed gives -1.
  const Case cases[] = {
      {u"TAVRIN: Had UTPCUSB instance 1  7F...",
       [] { return format(u"TAVRIN: Had UTPCUSB instance %d  %X...", 1, 0x7Fu); }},
      {u"-42 -42 4294967254", [] { return format(u"%d %i %u", -42, -42, -42); }},
      {u"ff FF 0xff", [] { return format(u"%x %X %#x", 255u, 255u, 255u); }},
      {u"[   7][7   ][0007]", [] { return format(u"[%4d][%-4d][%04d]", 7, 7, 7); }},
      {u"[-007][  -7]", [] { return format(u"[%04d][%4d]", -7, -7); }},
      {u"0000BEEF", [] { return format(u"%08X", 0xBEEFu); }},
      {u"65535 -1 ffff", [] { return format(u"%hu %hd %hx", 0x1FFFFu, 0xFFFF, 0x1FFFFu); }},
      {u"4294967295 -1", [] { return format(u"%lu %ld", 0xFFFFFFFFu, -1); }},
      {u"<UTP1:> <  ab> <ab  >",
       [] { return format(u"<%s> <%4s> <%-4s>", u"UTP1:", u"ab", u"ab"); }},
      {u"narrow wide", [] { return format(u"%hs %ls", "narrow", u"wide"); }},
      {u"AZ!", [] { return format(u"%c%c%hc", u'A', u'Z', '!'); }},
      {u"100%", [] { return format(u"%d%%", 100); }},
      {u"(null)", [] { return format(u"%s", static_cast<const char16_t*>(nullptr)); }},
      {u"é ✓", [] { return format(u"%s", u"é ✓"); }},
  };
  for (const Case& c : cases) EXPECT_EQ(c.made(), c.expected);
}

TEST(Wsprintf, WritesAtMost1024CharactersWithTheTerminator) {
  std::u16string longText(2000, u'x');
  // Larger than 1024, so the cut must come from wsprintfW, which is told no buffer size.
  WCHAR buffer[1100];
  EXPECT_EQ(wsprintfW(buffer, u"%s", longText.c_str()), 1023);
  EXPECT_EQ(lstrlenW(buffer), 1023);
}

TEST(WideStrings, CopyConcatenateAndCompare) {
  WCHAR buffer[16];
  lstrcpyW(buffer, u"UTP");
  lstrcatW(buffer, u"1:");
  EXPECT_EQ(std::u16string(buffer), u"UTP1:");
  // The count of 4 includes the terminator, leaving three characters.
  lstrcpynW(buffer, u"abcdef", 4);
  EXPECT_EQ(std::u16string(buffer), u"abc");
  EXPECT_EQ(lstrlenW(nullptr), 0);
  EXPECT_LT(lstrcmpW(u"ABC", u"abc"), 0);
  EXPECT_EQ(lstrcmpiW(u"ABC", u"abc"), 0);
  EXPECT_GT(lstrcmpiW(u"abd", u"ABC"), 0);
}

}  // namespace
