// The automaton behind `expect trace`: it finds what a plain search of each text finds.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "lines/text_set.h"

namespace ce::cesim {
namespace {

// The indexes found in each line, in the order of the lines, each sorted.
std::vector<std::vector<size_t>> scanAll(TextSet& set, const std::vector<std::string>& lines) {
  std::vector<std::vector<size_t>> found;
  for (const std::string& line : lines) {
    found.emplace_back();
    set.scan(line, [&](size_t text) { found.back().push_back(text); });
    std::sort(found.back().begin(), found.back().end());
  }
  return found;
}

// What std::string::find gives: a text counts in the first line that contains it.
std::vector<std::vector<size_t>> searchAll(const std::vector<std::string>& texts,
                                           const std::vector<std::string>& lines) {
  std::vector<bool> met(texts.size(), false);
  std::vector<std::vector<size_t>> found;
  for (const std::string& line : lines) {
    found.emplace_back();
    for (size_t i = 0; i < texts.size(); ++i) {
      bool first = std::find(texts.begin(), texts.begin() + i, texts[i]) == texts.begin() + i;
      if (first && !met[i] && line.find(texts[i]) != std::string::npos) {
        met[i] = true;
        found.back().push_back(i);
      }
    }
  }
  return found;
}

struct Case {
  const char* name;
  std::vector<std::string> texts;
  std::vector<std::string> lines;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

class TextSetCases : public testing::TestWithParam<Case> {};

TEST_P(TextSetCases, FindWhatAPlainSearchFinds) {
  TextSet set(GetParam().texts);
  EXPECT_EQ(scanAll(set, GetParam().lines), searchAll(GetParam().texts, GetParam().lines));
}

INSTANTIATE_TEST_SUITE_P(
    Table, TextSetCases,
    testing::Values(
        // Texts inside texts, and a match that needs the failure links: "hers" after "she".
        Case{"Overlapping", {"he", "she", "his", "hers"}, {"ushers", "this", "he"}},
        // A text ending where a longer one is still open, found through the dictionary links.
        Case{"SuffixOfAnother", {"abcd", "bc", "c"}, {"xabcx", "abcd"}},
        Case{"EmptyTextInEveryLine", {"", "z"}, {"", "a", "z"}},
        Case{"GivenTwiceCountsOnce", {"dup", "other", "dup"}, {"a dup", "dup other"}},
        // Bytes above 0x7F (UTF-8) are bytes like any other.
        Case{"EightBitBytes", {"\xC3\xA9t\xC3\xA9", "\xA9"}, {"un \xC3\xA9t\xC3\xA9 chaud"}},
        Case{"NoneFound", {"never"}, {"", "neve", "ever", "nev er"}},
        Case{"RepeatsInOneLine", {"aa", "aaa"}, {"aaaaaa", "aaa"}}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Many short texts over a small alphabet, so they share prefixes and suffixes and overlap.
TEST(TextSet, RandomTextsAndLinesAsAPlainSearch) {
  std::mt19937 random(7);
  auto word = [&](size_t longest) {
    std::string w(std::uniform_int_distribution<size_t>(1, longest)(random), 'a');
    for (char& c : w) c = static_cast<char>('a' + random() % 3);
    return w;
  };
  for (int round = 0; round < 20; ++round) {
    std::vector<std::string> texts, lines;
    for (int i = 0; i < 60; ++i) texts.push_back(word(6));
    for (int i = 0; i < 30; ++i) lines.push_back(word(12));
    TextSet set(texts);
    ASSERT_EQ(scanAll(set, lines), searchAll(texts, lines)) << "round " << round;
  }
}

TEST(TextSet, KnowsItsTextsByTheirFirstIndex) {
  TextSet set({"alpha", "beta", "alpha", ""});
  EXPECT_EQ(set.indexOf("alpha"), 0u);
  EXPECT_EQ(set.indexOf("beta"), 1u);
  EXPECT_EQ(set.indexOf(""), 3u);
  EXPECT_EQ(set.indexOf("alp"), std::nullopt);  // a prefix only
  EXPECT_EQ(set.indexOf("gamma"), std::nullopt);
}

// What `expect trace` asks after the lines went by: each text by the index indexOf gives.
TEST(TextSet, RemembersWhichTextsTheLinesSoFarContained) {
  TextSet set({"one", "two", "one", "three"});
  set.scan("one");
  set.scan("thr ee");
  EXPECT_TRUE(set.seen(*set.indexOf("one")));
  EXPECT_FALSE(set.seen(*set.indexOf("two")));
  EXPECT_FALSE(set.seen(*set.indexOf("three")));
  set.scan("and two");
  EXPECT_TRUE(set.seen(*set.indexOf("two")));
  EXPECT_TRUE(set.seen(*set.indexOf("one"))) << "a later line without it changes nothing";
}

}  // namespace
}  // namespace ce::cesim
