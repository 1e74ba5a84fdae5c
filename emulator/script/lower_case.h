// Scenario words are compared without regard to case.
#pragma once
#include <cctype>
#include <string>
#include <string_view>

namespace ce::scenario {

inline std::string lowerCase(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace ce::scenario
