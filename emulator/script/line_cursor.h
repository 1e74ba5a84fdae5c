// Reads the arguments of one scenario line: blank-separated words, "quoted" words that keep
// everything between the quotes as it is (backslashes included), and the rest of the line.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace ce::scenario {

// The line without its comment ('#' outside quotes) and without outer blanks; nullopt when
// a quote is left open.
std::optional<std::string_view> stripComment(std::string_view line);

struct Word {
  std::string text;
  bool quoted = false;
};

class LineCursor {
 public:
  explicit LineCursor(std::string_view line) : rest_(line) {}

  bool atEnd();
  // The next word; nullopt at the end or on a malformed quote (see error()).
  std::optional<Word> word();
  // The rest of the line as one text: quotes around all of it are dropped, others kept.
  std::string text();

  const std::string& error() const { return error_; }

 private:
  void skipBlanks();
  std::string_view rest_;
  std::string error_;
};

}  // namespace ce::scenario
