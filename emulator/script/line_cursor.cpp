/*
 * Takes a scenario line apart from the front. stripComment reduces the raw line to its content,
 * and LineCursor then shortens its view with each word it hands out. The cursor does not own the
 * line, so the text must outlive it; the words are copies.
 */
#include "script/line_cursor.h"

namespace ce::scenario {
namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

// Dropping '\r' as well lets files with CRLF line ends read like others.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (isBlank(s.front()) || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (isBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

}  // namespace

std::optional<std::string_view> stripComment(std::string_view line) {
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    // There is no escape character: each quote opens or closes, so the '#' in `print "a # b"`
    // stays.
    if (line[i] == '"') quoted = !quoted;
    if (line[i] == '#' && !quoted) return trim(line.substr(0, i));
  }
  if (quoted) return std::nullopt;
  return trim(line);
}

void LineCursor::skipBlanks() {
  while (!rest_.empty() && isBlank(rest_.front())) rest_.remove_prefix(1);
}

bool LineCursor::atEnd() {
  skipBlanks();
  return rest_.empty();
}

std::optional<Word> LineCursor::word() {
  skipBlanks();
  if (rest_.empty()) return std::nullopt;
  if (rest_.front() == '"') {
    size_t close = rest_.find('"', 1);
    if (close == std::string_view::npos) {
      error_ = "a closing quote";
      return std::nullopt;
    }
    if (close + 1 < rest_.size() && !isBlank(rest_[close + 1])) {
      error_ = "a blank after the closing quote";
      return std::nullopt;
    }
    // A pair of quotes with nothing between gives an empty word, which differs from the nullopt at
    // the end.
    Word w{std::string(rest_.substr(1, close - 1)), true};
    rest_.remove_prefix(close + 1);
    return w;
  }
  size_t end = 0;
  while (end < rest_.size() && !isBlank(rest_[end])) ++end;
  std::string w(rest_.substr(0, end));
  // A quote inside a bare word, as in ab"c, is refused rather than guessed at.
  if (w.find('"') != std::string::npos) {
    error_ = "quotes around a whole argument only";
    return std::nullopt;
  }
  rest_.remove_prefix(end);
  return Word{w, false};
}

std::string LineCursor::text() {
  std::string_view t = trim(rest_);
  rest_ = {};
  // The second quote must be the last character: `"a b"` loses its quotes, `"a" "b"` keeps them
  // all.
  if (t.size() >= 2 && t.front() == '"' && t.find('"', 1) == t.size() - 1) {
    t = t.substr(1, t.size() - 2);
  }
  return std::string(t);
}

}  // namespace ce::scenario
