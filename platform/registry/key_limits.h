// How long a key name and how deep a key may be. The device's registry limits both; these
// are its documented limits: a key name has at most 255 characters, and a key lies at most
// 512 levels below its root (HKEY_LOCAL_MACHINE\Drivers is level 1).
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ce::registry {

constexpr size_t kMaxKeyNameChars = 255;
constexpr size_t kMaxKeyDepth = 512;

// What is wrong with the key reached by `parts` from a key `baseDepth` levels deep (0 for a
// root), as "the key is 600 levels deep; at most 512 are allowed"; empty when nothing is.
std::string keyLimitProblem(size_t baseDepth, const std::vector<std::u16string_view>& parts);

}  // namespace ce::registry
