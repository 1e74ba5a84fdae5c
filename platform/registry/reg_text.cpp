#include "registry/reg_text.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include <ce/hex_text.h>

#include "kernel/wide_text.h"
#include "registry/key_limits.h"
#include "registry/tree_builder.h"

namespace ce::registry {
namespace {

// Written as the first line and demanded as the first line on reading, so changing it makes files
// saved earlier unreadable.
constexpr std::string_view kHeader = "Windows Registry Editor Version 5.00";

// --- Writing ---

std::string quote(std::u16string_view text) {
  std::string out = "\"";
  for (char c : ce::text::toUtf8(text)) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

// The text of a REG_SZ whose bytes the text form reproduces exactly.
std::optional<std::u16string> plainString(const std::vector<uint8_t>& data) {
  // Data without a full terminator, or with half a character at the end, has no text form. The
  // bytes 41 00 00 00 give "A"; 00 00 alone gives the empty string.
  if (data.size() < 2 || data.size() % 2 != 0) return std::nullopt;
  std::u16string text(data.size() / 2, u'\0');
  for (size_t i = 0; i < text.size(); ++i) text[i] = char16_t(data[2 * i] | (data[2 * i + 1] << 8));
  if (text.back() != 0) return std::nullopt;
  text.pop_back();
  for (char16_t c : text) {
    if (c == 0 || c == u'\r' || c == u'\n') return std::nullopt;
  }
  // An unpaired surrogate has no UTF-8 form, so such data goes to hex to keep its bytes.
  if (!ce::text::isValidUtf16(text)) return std::nullopt;
  return text;
}

// A hex value's bytes as registry editors write them: "01,0a".
std::string regHex(const std::vector<uint8_t>& data) {
  return ce::text::hexBytes(data, ",", ce::text::HexDigits::lower);
}

std::string valueText(const Value& v) {
  if (v.type == REG_SZ) {
    if (auto text = plainString(v.data)) return quote(*text);
  }
  if (v.type == REG_DWORD && v.data.size() == 4) {
    char digits[16];
    uint32_t n = v.data[0] | (v.data[1] << 8) | (v.data[2] << 16) | (uint32_t(v.data[3]) << 24);
    std::snprintf(digits, sizeof digits, "dword:%08x", n);
    return digits;
  }
  if (v.type == REG_BINARY) return "hex:" + regHex(v.data);
  char prefix[24];
  std::snprintf(prefix, sizeof prefix, "hex(%x):", static_cast<unsigned>(v.type));
  return prefix + regHex(v.data);
}

void writeSection(const Key& key, const std::string& path, std::string& out) {
  out += "\n[" + path + "]\n";
  for (const Value& v : key.values) {
    out += (v.name.empty() ? std::string("@") : quote(v.name)) + "=" + valueText(v) + "\n";
  }
}

// Every key below the root, each before its subkeys, in the order of the tree. One path
// grows and shrinks with the walk, so deep keys cost neither stack nor copies per level.
void writeTree(const Key& root, std::string& out) {
  struct Visit {
    const Key* key;
    size_t nextChild;
    size_t pathLength;
  };
  std::string path = ce::text::toUtf8(root.name);
  // A root gets a section only when it has values; keys below it are written even when empty, or
  // they would be lost on reading.
  if (!root.values.empty()) writeSection(root, path, out);
  std::vector<Visit> walk{{&root, 0, path.size()}};
  while (!walk.empty()) {
    // `at` refers into walk, and push_back may move the elements, so nothing may use it after the
    // push below.
    Visit& at = walk.back();
    if (at.nextChild == at.key->children.size()) {
      walk.pop_back();
      continue;
    }
    const Key& child = *at.key->children[at.nextChild++];
    // Cuts off what the last child added: at HKEY_LOCAL_MACHINE\Drivers the length is 26, so after
    // \USB (30) the next sibling starts again from 26.
    path.resize(at.pathLength);
    path += '\\';
    path += ce::text::toUtf8(child.name);
    writeSection(child, path, out);
    walk.push_back({&child, 0, path.size()});
  }
}

// --- Reading ---

class Parser {
 public:
  Parser(std::string_view text, const std::string& source, std::string& error, bool whole)
      : text_(text), source_(source), error_(error), whole_(whole) {}

  bool run() {
    if (text_.starts_with("\xEF\xBB\xBF")) text_.remove_prefix(3);
    std::string_view line;
    if (whole_ && (!nextLine(line) || trimmed(line) != kHeader)) {
      return fail("not a registry file: the first line must be \"" + std::string(kHeader) + "\"");
    }
    while (nextLine(line)) {
      std::string_view t = trimmed(line);
      if (t.empty() || t.front() == ';') continue;
      if (t.front() == '[') {
        if (!keyLine(t)) return false;
      } else if (t.front() == '"' || t.front() == '@') {
        if (!valueLine(t)) return false;
      } else {
        return fail("unexpected text");
      }
    }
    return true;
  }

  Roots tree() { return tree_.finish(); }

 private:
  bool nextLine(std::string_view& line) {
    if (pos_ >= text_.size()) return false;
    size_t end = text_.find('\n', pos_);
    if (end == std::string_view::npos) end = text_.size();
    line = text_.substr(pos_, end - pos_);
    pos_ = end + 1;
    ++lineNo_;
    return true;
  }

  static std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
      s.remove_suffix(1);
    }
    return s;
  }

  bool fail(const std::string& what) {
    error_ = source_ + ":" + std::to_string(std::max(lineNo_, 1)) + ": " + what;
    return false;
  }

  bool keyLine(std::string_view t) {
    if (t.back() != ']') return fail("a key line must end with ']'");
    std::u16string path = ce::text::fromUtf8(t.substr(1, t.size() - 2));
    if (path.starts_with(u"-")) return fail("deleting keys is not supported");
    std::vector<std::u16string_view> parts;
    size_t start = 0;
    while (true) {
      size_t end = path.find(u'\\', start);
      std::u16string_view part = std::u16string_view(path).substr(
          start, end == std::u16string::npos ? std::u16string::npos : end - start);
      if (part.empty()) return fail("empty key name in the path");
      parts.push_back(part);
      if (end == std::u16string::npos) break;
      start = end + 1;
    }
    auto root = std::find_if(kRootNames.begin(), kRootNames.end(),
                             [&](auto name) { return ce::text::equalFolded(name, parts[0]); });
    if (root == kRootNames.end()) return fail("unknown root key");
    // The root does not count: [HKEY_LOCAL_MACHINE\Drivers\USB] is checked with Drivers and USB, a
    // depth of 2. This comes before the first child is made.
    std::string problem = keyLimitProblem(0, {parts.begin() + 1, parts.end()});
    if (!problem.empty()) return fail(problem);
    std::shared_ptr<Key> key = tree_.root(static_cast<size_t>(root - kRootNames.begin()));
    // child returns a key that is already there, so a section that appears twice goes on filling
    // the same key.
    for (size_t i = 1; i < parts.size(); ++i) key = tree_.child(key, parts[i]);
    current_ = key;
    return true;
  }

  // A quoted string starting at s[0] == '"'; `s` is left after the closing quote.
  bool quotedText(std::string_view& s, std::u16string& out) {
    std::string bytes;
    size_t i = 1;
    for (; i < s.size() && s[i] != '"'; ++i) {
      if (s[i] == '\\') {
        if (i + 1 >= s.size() || (s[i + 1] != '\\' && s[i + 1] != '"')) {
          return fail("bad escape in a quoted string (only \\\\ and \\\" are allowed)");
        }
        ++i;
      }
      bytes += s[i];
    }
    if (i >= s.size()) return fail("unterminated quoted string");
    out = ce::text::fromUtf8(bytes);
    s.remove_prefix(i + 1);
    return true;
  }

  static int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  bool hexList(std::string_view s, std::vector<uint8_t>& data) {
    // A list may go on over lines that end in a backslash.
    std::string joined;
    std::string_view part = trimmed(s);
    // The lines "01,02,\" and "  03" join to "01,02,03". Reading on moves lineNo_, so a fault in
    // the list names the last line read.
    while (part.ends_with('\\')) {
      joined += part.substr(0, part.size() - 1);
      if (!nextLine(part)) return fail("unexpected end of file in a hex list");
      part = trimmed(part);
    }
    joined += part;
    std::string_view rest = trimmed(joined);
    // An empty list is valid and means zero bytes. After a comma a byte must follow, so "01,"
    // fails in the loop.
    if (rest.empty()) return true;
    while (true) {
      rest = trimmed(rest);
      if (rest.size() < 2 || hexDigit(rest[0]) < 0 || hexDigit(rest[1]) < 0) {
        return fail("a hex byte must be two hex digits");
      }
      data.push_back(static_cast<uint8_t>(hexDigit(rest[0]) * 16 + hexDigit(rest[1])));
      rest = trimmed(rest.substr(2));
      if (rest.empty()) return true;
      if (rest.front() != ',') return fail("hex bytes must be separated by commas");
      rest.remove_prefix(1);
    }
  }

  bool valueLine(std::string_view t) {
    if (!current_) return fail("a value before the first key");
    Value v;
    if (t.front() == '@') {
      t.remove_prefix(1);
    } else if (!quotedText(t, v.name)) {
      return false;
    }
    t = trimmed(t);
    if (t.empty() || t.front() != '=') return fail("'=' expected after the value name");
    t = trimmed(t.substr(1));
    if (t.starts_with('"')) {
      std::u16string text;
      if (!quotedText(t, text)) return false;
      if (!trimmed(t).empty()) return fail("unexpected text after the string");
      v.type = REG_SZ;
      // Each UTF-16 unit goes in low byte first, then a NUL of two bytes: the layout that
      // plainString takes apart.
      for (char16_t c : text) {
        v.data.push_back(static_cast<uint8_t>(c & 0xFF));
        v.data.push_back(static_cast<uint8_t>(c >> 8));
      }
      v.data.push_back(0);
      v.data.push_back(0);
    } else if (t.starts_with("dword:")) {
      std::string_view digits = t.substr(6);
      if (digits.size() != 8 ||
          !std::all_of(digits.begin(), digits.end(), [](char c) { return hexDigit(c) >= 0; })) {
        return fail("dword: must be followed by 8 hex digits");
      }
      uint32_t n = 0;
      for (char c : digits) n = n * 16 + static_cast<uint32_t>(hexDigit(c));
      v.type = REG_DWORD;
      v.data = {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
    } else if (t.starts_with("hex:")) {
      v.type = REG_BINARY;
      if (!hexList(t.substr(4), v.data)) return false;
    } else if (t.starts_with("hex(")) {
      size_t close = t.find("):");
      // close is the index of ')': 5 for "hex(7):", 4 for an empty type. Up to 12 leaves at most 8
      // digits, which just fit in 32 bits.
      if (close == std::string_view::npos || close == 4 || close > 12) {
        return fail("hex(type): expected");
      }
      uint32_t type = 0;
      for (char c : t.substr(4, close - 4)) {
        if (hexDigit(c) < 0) return fail("the type in hex(type) must be hex digits");
        type = type * 16 + static_cast<uint32_t>(hexDigit(c));
      }
      v.type = type;
      if (!hexList(t.substr(close + 2), v.data)) return false;
    } else {
      return fail("unknown value format (expected \"text\", dword:, hex: or hex(type):)");
    }
    // std::move is only a cast here; the move happens in the assignment, after findOrAdd has read
    // v.name. A value found under that name is overwritten by the later line.
    current_->values.findOrAdd(v.name) = std::move(v);
    return true;
  }

  std::string_view text_;
  const std::string& source_;
  std::string& error_;
  bool whole_;  // a whole file, led by its header line; else a fragment
  TreeBuilder tree_;
  size_t pos_ = 0;
  int lineNo_ = 0;
  std::shared_ptr<Key> current_;
};

}  // namespace

std::string toRegText(const Roots& roots) {
  std::string out(kHeader);
  out += "\n";
  for (const auto& root : roots) writeTree(*root, out);
  return out;
}

bool parseRegText(std::string_view text, const std::string& source, Roots& roots,
                  std::string& error) {
  Parser parser(text, source, error, true);
  if (!parser.run()) return false;
  roots = parser.tree();
  return true;
}

bool parseRegFragment(std::string_view text, const std::string& source, Roots& roots,
                      std::string& error) {
  Parser parser(text, source, error, false);
  if (!parser.run()) return false;
  roots = parser.tree();
  return true;
}

}  // namespace ce::registry
