/*
 * Turns a header's text into an ordered list of declarations in three stages: logicalLines removes
 * comments and joins continued lines, tokenize splits the lines into tokens that remember their
 * line number, and Parser walks over the tokens once. A directive travels as one whole token
 * beginning with '#' and is split only when the parser reaches it. The parser's methods share the
 * position pos_, move it past what they consume, and append to header_ in source order. Forms they
 * do not recognise end the parse with an exception.
 */
#include "header_parser.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

namespace header_check {
namespace {

// The cast matters: std::isalpha is undefined for negative values, which a plain char can hold for
// bytes above 127.
bool identStart(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool identChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}
bool isIdentifier(const std::string& t) {
  return !t.empty() && identStart(t[0]);
}

// The text without comments, lines kept, each directive joined with its continuations.
std::vector<std::pair<int, std::string>> logicalLines(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 2, "//") == 0) {
      while (i < text.size() && text[i] != '\n') ++i;
      // Steps back so that the loop's ++i lands on the newline again and copies it; otherwise two
      // lines would merge and later line numbers would be off.
      --i;
    } else if (text.compare(i, 2, "/*") == 0) {
      size_t end = text.find("*/", i + 2);
      if (end == std::string::npos) end = text.size();
      for (size_t j = i; j < end; ++j)
        if (text[j] == '\n') out += '\n';
      out += ' ';
      i = end + 1;
    } else if (text[i] == '"' || text[i] == '\'') {
      char quote = text[i];
      out += text[i++];
      while (i < text.size() && text[i] != quote) {
        if (text[i] == '\\') out += text[i++];
        out += text[i++];
      }
      out += quote;
    } else {
      out += text[i];
    }
  }
  std::vector<std::pair<int, std::string>> lines;
  std::istringstream in(out);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    int first = ++number;
    while (!line.empty() && line.back() == '\\') {
      line.pop_back();
      std::string next;
      if (!std::getline(in, next)) break;
      ++number;
      line += ' ' + next;
    }
    lines.emplace_back(first, line);
  }
  return lines;
}

// Good for a single parse() call, as pos_, cBlocks_ and header_ are not reset.
class Parser {
 public:
  Parser(std::filesystem::path file, std::vector<Token> tokens)
      : file_(std::move(file)), tokens_(std::move(tokens)) {}

  Header parse() {
    while (pos_ < tokens_.size()) {
      const std::string& t = tokens_[pos_].text;
      if (t[0] == '#') {
        directive(tokens_[pos_]);
        ++pos_;
      } else if (t == "extern" && next(1) == "\"C\"") {
        pos_ += 2;
        if (next(0) == "{") {
          ++cBlocks_;
          ++pos_;
        }
      } else if (t == "}" && cBlocks_ > 0) {
        --cBlocks_;
        ++pos_;
      } else {
        declaration();
      }
    }
    return header_;
  }

 private:
  // Gives an empty string past the end, so callers can look ahead without checking bounds.
  std::string next(size_t ahead) const {
    return pos_ + ahead < tokens_.size() ? tokens_[pos_ + ahead].text : "";
  }

  [[noreturn]] void fail(int line, const std::string& what) const {
    throw std::runtime_error(file_.string() + ":" + std::to_string(line) + ": " + what);
  }

  // Other directives, conditionals among them, are passed over without being evaluated, so
  // declarations in both branches of an #if would be read.
  void directive(const Token& token) {
    std::vector<Token> words = tokenize(token.text.substr(1), token.line);
    if (words.empty()) return;
    const std::string& kind = words[0].text;
    if (kind == "define") {
      define(token, words);
    } else if (kind == "pragma" && words.size() > 1 && words[1].text == "pack") {
      Declaration d;
      d.kind = Declaration::pragma;
      d.text = token.text;
      header_.declarations.push_back(d);
    } else if (kind == "include" && words.size() > 1) {
      std::string name = words[1].text;
      // `<windows.h>` arrives as the tokens <, windows, ., h, > and is glued together again; a
      // quoted name is a single token that only loses its quotes.
      if (name == "<") {
        name.clear();
        for (size_t i = 2; i < words.size() && words[i].text != ">"; ++i) name += words[i].text;
      } else {
        name = name.substr(1, name.size() - 2);
      }
      header_.includes.push_back(name);
    }
  }

  void define(const Token& token, const std::vector<Token>& words) {
    if (words.size() < 2 || !isIdentifier(words[1].text))
      fail(token.line, "a #define without name");
    Macro m;
    m.name = words[1].text;
    size_t i = 2;
    // A function-like macro has its '(' right after the name, without a space.
    size_t nameEnd = token.text.find(m.name) + m.name.size();
    // `#define SIZE (4)` and `#define SIZE(n)` both have a parenthesis as the next token. Only the
    // character at nameEnd, a space in the first, tells them apart.
    if (i < words.size() && words[i].text == "(" && token.text[nameEnd] == '(') {
      m.functionLike = true;
      for (++i; i < words.size() && words[i].text != ")"; ++i)
        if (words[i].text != ",") m.params.push_back(words[i].text);
      ++i;
    }
    for (; i < words.size(); ++i) m.replacement.push_back(words[i].text);
    Declaration d;
    d.kind = Declaration::macro;
    d.macroValue = m;
    header_.declarations.push_back(d);
  }

  // Tokens up to the matching closing bracket of the one at `pos_`, which is consumed.
  std::vector<std::string> bracketed(const std::string& open, const std::string& close) {
    int depth = 0;
    std::vector<std::string> inside;
    int line = tokens_[pos_].line;
    for (; pos_ < tokens_.size(); ++pos_) {
      const std::string& t = tokens_[pos_].text;
      if (t == open) ++depth;
      if (t == close && --depth == 0) {
        ++pos_;
        return inside;
      }
      // Drops the outermost pair but keeps inner ones: `{ a { b } c }` gives `a { b } c`.
      if (depth > 1 || (depth == 1 && t != open)) inside.push_back(t);
    }
    fail(line, "no closing " + close);
  }

  // Collects tokens up to the first ';' or '{' and lets that head decide which method reads the
  // declaration. Semicolons inside a body do not end it early, because bracketed() takes the whole
  // body.
  void declaration() {
    int line = tokens_[pos_].line;
    std::vector<std::string> head;
    while (pos_ < tokens_.size()) {
      const std::string& t = tokens_[pos_].text;
      if (t[0] == '#') fail(tokens_[pos_].line, "a directive inside a declaration");
      if (t == ";") {
        ++pos_;
        plainDeclaration(line, head);
        return;
      }
      if (t == "{") {
        bool isStruct =
            !head.empty() && (head[0] == "struct" ||
                              (head[0] == "typedef" && head.size() > 1 && head[1] == "struct"));
        if (isStruct) {
          structure(line, head);
        } else if (std::find(head.begin(), head.end(), "(") != head.end()) {
          bracketed("{", "}");  // an inline function: its signature is what counts
          function(line, head);
        } else {
          fail(line, "a body of a kind this check does not read");
        }
        return;
      }
      head.push_back(t);
      ++pos_;
    }
    fail(line, "a declaration without end");
  }

  // Called with pos_ on the '{'. For `typedef struct tagRECT { ... } RECT, *PRECT;` the name
  // becomes RECT and the pointers hold PRECT.
  void structure(int line, std::vector<std::string> head) {
    Structure s;
    std::vector<std::string> body = bracketed("{", "}");
    std::vector<std::string> declarators;
    for (; pos_ < tokens_.size() && tokens_[pos_].text != ";"; ++pos_)
      declarators.push_back(tokens_[pos_].text);
    ++pos_;
    std::vector<std::string> field;
    for (const std::string& t : body) {
      // Without nested structures and function pointers, each ';' in the body ends exactly one
      // field, which the loop relies on.
      if (t == "(" || t == "{") fail(line, "a structure field of a kind this check does not read");
      if (t != ";") {
        field.push_back(t);
        continue;
      }
      // The field's name is the token before '[' or, without an array, the last one: `WCHAR
      // text[32]` gives text.
      auto bracket = std::find(field.begin(), field.end(), "[");
      if (bracket == field.begin() || field.empty()) fail(line, "a field without name");
      s.fields.push_back(*(bracket - 1));
      field.clear();
    }
    std::string pointerName;
    int stars = 0;
    // Closes one declarator, at each comma and once more after the last. The first plain name
    // becomes the structure's name; a second plain name or a double pointer is an error. With no
    // declarators at all it does nothing, and the tag is used below.
    auto declarator = [&] {
      if (pointerName.empty()) return;
      if (stars == 0 && s.name.empty()) {
        s.name = pointerName;
      } else if (stars == 1) {
        s.pointers.push_back(pointerName);
      } else {
        fail(line, "a declarator this check does not read");
      }
      pointerName.clear();
      stars = 0;
    };
    for (const std::string& t : declarators) {
      if (t == "*") {
        ++stars;
      } else if (t == ",") {
        declarator();
      } else if (isIdentifier(t)) {
        pointerName = t;
      } else {
        fail(line, "a declarator this check does not read");
      }
    }
    declarator();
    if (s.name.empty()) {
      // The tag follows `struct`, which is at index 0, or at index 1 after `typedef`. A head that
      // ends before the tag belongs to an unnamed structure.
      size_t tag = head[0] == "typedef" ? 2 : 1;
      if (head.size() <= tag) fail(line, "a structure without name");
      s.name = head[tag];
    }
    head.push_back("{");
    head.insert(head.end(), body.begin(), body.end());
    head.push_back(";");  // the last field's
    head.push_back("}");
    head.insert(head.end(), declarators.begin(), declarators.end());
    s.text = join(head) + " ;";
    Declaration d;
    d.kind = Declaration::structure;
    d.structureValue = s;
    header_.declarations.push_back(d);
  }

  void plainDeclaration(int line, const std::vector<std::string>& tokens) {
    if (tokens.empty()) fail(line, "an empty declaration");
    // Typedefs and DECLARE_HANDLE must be recognised before the search for '(' below, since both
    // can contain one and would be taken for functions.
    if (tokens[0] == "typedef") return typeName(line, tokens);
    // DECLARE_HANDLE(NAME): a handle type.
    if (tokens.size() == 4 && tokens[0] == "DECLARE_HANDLE") {
      Declaration d;
      d.kind = Declaration::handle;
      d.text = tokens[2];
      header_.declarations.push_back(d);
      return;
    }
    if (std::find(tokens.begin(), tokens.end(), "(") != tokens.end()) return function(line, tokens);
    fail(line, "a declaration of a kind this check does not read");
  }

  void typeName(int line, const std::vector<std::string>& tokens) {
    TypeName t;
    std::vector<std::string> rest(tokens.begin() + 1, tokens.end());
    auto paren = std::find(rest.begin(), rest.end(), "(");
    size_t nameAt;
    if (paren != rest.end()) {
      // RESULT (CONVENTION* NAME)(PARAMS)
      auto close = std::find(paren, rest.end(), ")");
      if (close == rest.end() || std::find(paren, close, "*") == close)
        fail(line, "a function typedef this check does not read");
      // For `LRESULT (CALLBACK* WNDPROC)(HWND)` the first ')' is token 5 of `rest`, so the name is
      // token 4.
      nameAt = static_cast<size_t>(close - rest.begin()) - 1;
      t.functionPointer = true;
    } else {
      // Only checked without parentheses, as the commas of a function pointer separate its
      // parameters.
      if (std::find(rest.begin(), rest.end(), ",") != rest.end())
        fail(line, "a typedef of several names");
      nameAt = rest.size() - 1;
    }
    // Also rejects array typedefs, whose last token is ']'.
    if (!isIdentifier(rest[nameAt])) fail(line, "a typedef whose name this check cannot find");
    t.name = rest[nameAt];
    std::vector<std::string> typeId = rest;
    // Taking out the name leaves a type by itself: `unsigned long DWORD` becomes `unsigned long`,
    // and the function pointer above becomes `LRESULT ( CALLBACK * ) ( HWND )`.
    typeId.erase(typeId.begin() + static_cast<long>(nameAt));
    t.typeId = join(typeId);
    t.text = join(tokens) + " ;";
    Declaration d;
    d.kind = Declaration::typeName;
    d.typeNameValue = t;
    header_.declarations.push_back(d);
  }

  void function(int line, std::vector<std::string> tokens) {
    static const std::set<std::string> kSpecifiers = {"inline", "static", "extern"};
    // Removed first, so that they do not end up in the result type.
    std::erase_if(tokens, [](const std::string& t) { return kSpecifiers.contains(t); });
    auto paren = std::find(tokens.begin(), tokens.end(), "(");
    if (paren == tokens.begin() || !isIdentifier(*(paren - 1)))
      fail(line, "a function whose name this check cannot find");
    Function f;
    f.name = *(paren - 1);
    auto resultEnd = paren - 1;
    // `BOOL WINAPI EventModify(HANDLE hEvent, DWORD func)` splits into result BOOL, convention
    // WINAPI, the name, and the parameters `HANDLE hEvent , DWORD func`. Without a convention
    // everything before the name is the result.
    if (resultEnd != tokens.begin() &&
        (*(resultEnd - 1) == "WINAPI" || *(resultEnd - 1) == "CALLBACK")) {
      f.convention = *(resultEnd - 1);
      --resultEnd;
    }
    f.result = join({tokens.begin(), resultEnd});
    if (f.result.empty()) fail(line, "a function without result type");
    if (tokens.back() != ")") fail(line, "a function declaration this check does not read");
    f.params = join({paren + 1, tokens.end() - 1});
    Declaration d;
    d.kind = Declaration::function;
    d.functionValue = f;
    header_.declarations.push_back(d);
  }

  std::filesystem::path file_;
  std::vector<Token> tokens_;
  size_t pos_ = 0;
  int cBlocks_ = 0;
  Header header_;
};

}  // namespace

std::vector<Token> tokenize(const std::string& text, int firstLine) {
  static const char* kLong[] = {"##", "::", "...", "->", "<<", ">>",
                                "<=", ">=", "==",  "!=", "&&", "||"};
  std::vector<Token> tokens;
  int line = firstLine;
  for (size_t i = 0; i < text.size();) {
    char c = text[i];
    if (c == '\n') {
      ++line;
      ++i;
    } else if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (identStart(c)) {
      size_t j = i;
      while (j < text.size() && identChar(text[j])) ++j;
      tokens.push_back({text.substr(i, j - i), line});
      i = j;
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      // Letters and dots belong to the number, so `0x10L` and `1.5f` are single tokens.
      size_t j = i;
      while (j < text.size() && (identChar(text[j]) || text[j] == '.')) ++j;
      tokens.push_back({text.substr(i, j - i), line});
      i = j;
    } else if (c == '"' || c == '\'') {
      size_t j = i + 1;
      while (j < text.size() && text[j] != c) j += text[j] == '\\' ? 2 : 1;
      tokens.push_back({text.substr(i, j + 1 - i), line});
      i = j + 1;
    } else {
      // The longest operator that matches wins, and anything not in the list is a token of one
      // character: `<<=` gives `<<` and `=`.
      size_t length = 1;
      for (const char* p : kLong)
        if (text.compare(i, std::char_traits<char>::length(p), p) == 0)
          length = std::max(length, std::char_traits<char>::length(p));
      tokens.push_back({text.substr(i, length), line});
      i += length;
    }
  }
  return tokens;
}

// Single spaces between tokens give one spelling whatever the header's own spacing: `int* p` and
// `int *p` both become `int * p`.
std::string join(const std::vector<std::string>& tokens) {
  std::string out;
  for (const std::string& t : tokens) {
    if (!out.empty()) out += ' ';
    out += t;
  }
  return out;
}

Header parseHeader(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) throw std::runtime_error(file.string() + ": cannot be read");
  std::stringstream text;
  text << in.rdbuf();
  std::vector<Token> tokens;
  for (const auto& [number, line] : logicalLines(text.str())) {
    size_t first = line.find_first_not_of(" \t");
    if (first != std::string::npos && line[first] == '#') {
      // Kept whole because a directive ends with its line, which the flat token list no longer
      // shows, and because define() needs the original spacing.
      tokens.push_back({line.substr(first), number});
    } else {
      std::vector<Token> words = tokenize(line, number);
      tokens.insert(tokens.end(), words.begin(), words.end());
    }
  }
  return Parser(file, std::move(tokens)).parse();
}

}  // namespace header_check
