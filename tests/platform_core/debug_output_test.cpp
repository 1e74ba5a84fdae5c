/*
 * Sends text through NKDbgPrintfW and OutputDebugStringW and checks what the trace records. A
 * check reads the newest line of kind debug, so it has to follow its print directly.
 */
#include <ce/trace.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

std::string lastDebugLine() {
  auto lines = ce::trace::lines();
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    if (it->kind == "debug") return it->text;
  }
  // The marker keeps a missing line apart from an empty one, which a lone line end produces.
  return "<none>";
}

TEST(DebugOutput, NKDbgPrintfWEmitsOneDebugLineWithoutItsLineEnd) {
  NKDbgPrintfW(u"TAVRIN: Had UTPCUSB instance %d  %X...\r\n", 1, 0xABCu);
  EXPECT_EQ(lastDebugLine(), "TAVRIN: Had UTPCUSB instance 1  ABC...");
}

// A line end is a feed, a return or the pair of them, so two pairs in a row lose only the second.
TEST(DebugOutput, OnlyTheLastLineEndIsRemoved) {
  struct Case {
    const char16_t* printed;
    const char* traced;
  };
  const Case cases[] = {
      {u"lone feed\n", "lone feed"},
      {u"lone return\r", "lone return"},
      {u"two ends\r\n\r\n", "two ends\r\n"},
      {u"  spaces kept  \r\n", "  spaces kept  "},
      {u"no end", "no end"},
      {u"\r\n", ""},
      {u"mid\r\nline\r\n", "mid\r\nline"},
  };
  for (const Case& c : cases) {
    // Printed through %s so that the text is not itself read as a format.
    NKDbgPrintfW(u"%s", c.printed);
    EXPECT_EQ(lastDebugLine(), c.traced);
    OutputDebugStringW(c.printed);
    EXPECT_EQ(lastDebugLine(), c.traced);
  }
}

TEST(DebugOutput, WideTextBecomesUtf8) {
  OutputDebugStringW(u"Gr\u00FC\u00DFe \u2713 \U0001F600\r\n");
  EXPECT_EQ(lastDebugLine(),
            "Gr\xC3\xBC\xC3\x9F"
            "e \xE2\x9C\x93 \xF0\x9F\x98\x80");
}

}  // namespace
