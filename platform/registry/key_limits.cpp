/*
 * Checks a whole key path against the depth and name length limits and words the first problem
 * found, so that callers can test before they add a key.
 */
#include "registry/key_limits.h"

namespace ce::registry {

std::string keyLimitProblem(size_t baseDepth, const std::vector<std::u16string_view>& parts) {
  const size_t depth = baseDepth + parts.size();
  if (depth > kMaxKeyDepth) {
    return "the key is " + std::to_string(depth) + " levels deep; at most " +
           std::to_string(kMaxKeyDepth) + " are allowed";
  }
  // With baseDepth 2, parts[0] is reported as level 3.
  for (size_t i = 0; i < parts.size(); ++i) {
    if (parts[i].size() > kMaxKeyNameChars) {
      return "the key name at level " + std::to_string(baseDepth + i + 1) + " is " +
             std::to_string(parts[i].size()) + " characters long; at most " +
             std::to_string(kMaxKeyNameChars) + " are allowed";
    }
  }
  return {};
}

}  // namespace ce::registry
