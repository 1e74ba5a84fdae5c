// The one UTF-8 codec of the platform and of cesim: what it reads, what it refuses, and that
// a refusal costs no more than the malformed bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <ce/utf8.h>

namespace {

constexpr char16_t kBad = 0xFFFD;

struct Decoding {
  const char* name;
  std::string bytes;
  std::u16string text;
};

void PrintTo(const Decoding& d, std::ostream* os) {
  *os << d.name;
}

class Utf8Decoding : public testing::TestWithParam<Decoding> {};

TEST_P(Utf8Decoding, GivesTheCodePointsOrOneReplacementPerMalformedRun) {
  EXPECT_EQ(ce::text::fromUtf8(GetParam().bytes), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Utf8Decoding,
    testing::Values(
        Decoding{"Ascii", "Ok /", u"Ok /"},
        Decoding{"EachLength", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", u"\u00E9\u20AC\U0001F600"},
        // The edges of each length and of the surrogates.
        Decoding{"Edges", "\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF",
                 u"\u0080\u07FF\u0800\uD7FF\uE000\uFFFF"},
        Decoding{"LargestCodePoint", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
        // An overlong "/" would pass a check for "/" and become one later.
        Decoding{"OverlongTwoBytes", "\xC0\xAF", {kBad, kBad}},
        Decoding{"OverlongThreeBytes", "\xE0\x80\xAF", {kBad, kBad, kBad}},
        Decoding{"OverlongFourBytes", "\xF0\x80\x80\xAF", {kBad, kBad, kBad, kBad}},
        Decoding{"Surrogate", "\xED\xA0\x80", {kBad, kBad, kBad}},
        Decoding{"BeyondU10FFFF", "\xF4\x90\x80\x80", {kBad, kBad, kBad, kBad}},
        Decoding{"NoSuchLead", "\xF8\x88\x80\x80\x80", {kBad, kBad, kBad, kBad, kBad}},
        Decoding{"StrayContinuation", "a\x80z", {u'a', kBad, u'z'}},
        // The start of a well-formed sequence cut short is one malformed run: the byte after it
        // is read afresh.
        Decoding{"CutShortAtTheEnd", "a\xE2\x82", {u'a', kBad}},
        Decoding{"CutShortByAnotherLead", "\xF0\x9F\x98\xC3\xA9", {kBad, u'\u00E9'}},
        Decoding{"CutShortByAscii", "\xE2\x82z", {kBad, u'z'}}),
    [](const testing::TestParamInfo<Decoding>& info) { return std::string(info.param.name); });

// The scenario parser names the first malformed byte and reads on after what was taken.
TEST(Utf8, TakesOneCodePointOrTheMalformedRunAndLeavesTheRest) {
  struct Case {
    std::string bytes;
    std::optional<uint32_t> taken;
    std::string left;
  } cases[] = {
      {"\xE2\x82\xAC!", 0x20AC, "!"},       {"\xE2\x82!", std::nullopt, "!"},
      {"\xC0\xAF!", std::nullopt, "\xAF!"}, {"\xED\xA0\x80", std::nullopt, "\xA0\x80"},
      {"\xF4\x8F\xBF", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    std::string_view text = c.bytes;
    const std::optional<char32_t> taken = ce::text::takeCodePoint(text);
    EXPECT_EQ(taken ? std::optional<uint32_t>(*taken) : std::nullopt, c.taken)
        << testing::PrintToString(c.bytes);
    EXPECT_EQ(text, c.left) << testing::PrintToString(c.bytes);
  }
}

TEST(Utf8, EncodesPairsAndReplacesLoneSurrogates) {
  EXPECT_EQ(ce::text::toUtf8(u"\u00E9\u20AC\U0001F600"), "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
  const std::u16string lone[] = {{0xD800}, {0xDC00}, {0xD800, u'a'}, {0xDC00, 0xD800}};
  for (const std::u16string& text : lone) {
    EXPECT_FALSE(ce::text::isValidUtf16(text));
    EXPECT_EQ(ce::text::fromUtf8(ce::text::toUtf8(text)).find(kBad), 0u);
  }
  EXPECT_EQ(ce::text::toUtf8(std::u16string{0xD800, u'a'}),
            "\xEF\xBF\xBD"
            "a");
  EXPECT_TRUE(ce::text::isValidUtf16(u"a\U0001F600"));
}

// Every code point there is, in both directions, in one string per plane.
TEST(Utf8, EveryCodePointComesBackAsItWent) {
  for (char32_t plane = 0; plane <= 0x10; ++plane) {
    std::u16string text;
    for (char32_t c = plane << 16; c < ((plane + 1) << 16); ++c) {
      if (c >= 0xD800 && c <= 0xDFFF) continue;
      if (c < 0x10000) {
        text += static_cast<char16_t>(c);
      } else {
        text += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
        text += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
      }
    }
    ASSERT_TRUE(ce::text::isValidUtf16(text));
    ASSERT_EQ(ce::text::fromUtf8(ce::text::toUtf8(text)), text)
        << "plane " << static_cast<int>(plane);
  }
}

}  // namespace
