// The name a person likely meant by a word that names nothing, for a hint: the same in other
// capitals, with other hyphens, blanks or underscores, or one character added, dropped or
// changed.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ce::scenario {

struct NearName {
  std::string name;
  std::string difference;  // "it differs only in case", ...
};

// The first of `names` nearest to `wanted`: other capitals before other punctuation before one
// character off. None when `wanted` is one of them.
std::optional<NearName> nearName(std::string_view wanted, const std::vector<std::string>& names);

}  // namespace ce::scenario
