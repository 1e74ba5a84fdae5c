/*
 * Turns a string into display lines in stages: prefix marks go first, then line-break characters
 * are removed or split on, and finally each paragraph is wrapped if asked. Text width comes from
 * the caller's measure function, so no font is needed here. At least one line results, even from
 * empty text.
 */
#include "gdi/text_layout.h"

namespace ce::gdi {
namespace {

std::u32string withoutPrefixes(std::u32string_view text) {
  std::u32string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // Skipping the mark pushes the character after it unexamined: "&File" gives "File" and "A&&B"
    // gives "A&B". A lone "&" at the end is dropped.
    if (text[i] == U'&' && i + 1 < text.size())
      ++i;
    else if (text[i] == U'&')
      continue;
    out.push_back(text[i]);
  }
  return out;
}

// Greedy breaking at spaces; a word wider than the box keeps a line of its own.
void breakParagraph(std::u32string_view paragraph, int width,
                    const std::function<int(std::u32string_view)>& measure,
                    std::vector<std::u32string>& lines) {
  std::u32string line;
  size_t i = 0;
  while (i < paragraph.size()) {
    size_t end = paragraph.find(U' ', i);
    if (end == std::u32string_view::npos) end = paragraph.size();
    std::u32string_view word = paragraph.substr(i, end - i);
    std::u32string candidate =
        line.empty() ? std::u32string(word) : line + U' ' + std::u32string(word);
    // A candidate exactly as wide as the box still fits. The test for an empty line lets an
    // overlong first word through instead of pushing a blank line before it.
    if (!line.empty() && measure(candidate) > width) {
      lines.push_back(line);
      line = std::u32string(word);
    } else {
      line = std::move(candidate);
    }
    i = end + 1;
  }
  // Flushes the last line; an empty paragraph thus still takes up one blank line.
  lines.push_back(line);
}

}  // namespace

std::vector<std::u32string> layoutLines(std::u32string_view text, UINT format, int width,
                                        const std::function<int(std::u32string_view)>& measure) {
  std::u32string clean = (format & DT_NOPREFIX) ? std::u32string(text) : withoutPrefixes(text);
  std::vector<std::u32string> lines;
  if (format & DT_SINGLELINE) {
    // Breaks are deleted, not turned into spaces: "a\nb" becomes "ab".
    std::erase_if(clean, [](char32_t c) { return c == U'\r' || c == U'\n'; });
    lines.push_back(clean);
    return lines;
  }
  std::erase(clean, U'\r');
  size_t start = 0;
  for (;;) {
    size_t end = clean.find(U'\n', start);
    std::u32string_view paragraph =
        std::u32string_view(clean).substr(start, end == std::u32string::npos ? end : end - start);
    if (format & DT_WORDBREAK)
      breakParagraph(paragraph, width, measure, lines);
    else
      lines.emplace_back(paragraph);
    // Tested after the paragraph is added, so text ending in a newline yields a final empty line:
    // "a\n" gives "a" and "".
    if (end == std::u32string::npos) break;
    start = end + 1;
  }
  return lines;
}

}  // namespace ce::gdi
