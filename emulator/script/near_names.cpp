#include "script/near_names.h"

#include <algorithm>

#include "script/lower_case.h"

namespace ce::scenario {
namespace {

bool isSeparator(char c) {
  return c == '-' || c == ' ' || c == '_';
}

std::string withoutSeparators(std::string_view s) {
  std::string out;
  for (char c : s)
    if (!isSeparator(c)) out += c;
  return out;
}

// "hyphens", "blanks", "underscores", or "punctuation" when they are mixed.
std::string separatorsIn(std::string_view a, std::string_view b) {
  std::string seen;
  for (char c : std::string(a) + std::string(b))
    if (isSeparator(c) && seen.find(c) == std::string::npos) seen += c;
  if (seen == "-") return "hyphens";
  if (seen == " ") return "blanks";
  if (seen == "_") return "underscores";
  return "punctuation";
}

// One character added, dropped or changed.
bool oneEditApart(std::string_view a, std::string_view b) {
  if (a.size() > b.size()) std::swap(a, b);
  if (b.size() - a.size() > 1) return false;
  const auto [ia, ib] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
  const size_t at = static_cast<size_t>(ia - a.begin());
  if (at == a.size()) return a.size() != b.size();
  return a.size() == b.size() ? a.substr(at + 1) == b.substr(at + 1)
                              : a.substr(at) == b.substr(at + 1);
}

// Short words are one character off too many others.
constexpr size_t kShortestForOneOff = 3;

}  // namespace

std::optional<NearName> nearName(std::string_view wanted, const std::vector<std::string>& names) {
  if (std::find(names.begin(), names.end(), wanted) != names.end()) return std::nullopt;
  const std::string lower = lowerCase(wanted);
  for (const std::string& name : names) {
    if (lowerCase(name) == lower) return NearName{name, "it differs only in case"};
  }
  const std::string bare = withoutSeparators(wanted), lowerBare = lowerCase(bare);
  for (const std::string& name : names) {
    const std::string nameBare = withoutSeparators(name);
    if (nameBare == bare) return NearName{name, "it differs only in " + separatorsIn(wanted, name)};
    if (lowerCase(nameBare) == lowerBare)
      return NearName{name, "it differs only in case and " + separatorsIn(wanted, name)};
  }
  if (wanted.size() < kShortestForOneOff) return std::nullopt;
  for (const std::string& name : names) {
    if (name.size() >= kShortestForOneOff && oneEditApart(lower, lowerCase(name)))
      return NearName{name, "it differs in one character"};
  }
  return std::nullopt;
}

}  // namespace ce::scenario
