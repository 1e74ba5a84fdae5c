// Reading a scenario file or standard input, at most a size that any scenario fits in.
#pragma once
#include <cstddef>
#include <string>

namespace ce::cesim {

// 4 MiB: the longest scenario of the project is a few KB; a bigger input is something else
// (a device, a binary) and is refused before it fills the memory.
constexpr size_t kMaxScenarioBytes = size_t{4} << 20;

// The whole text of `name` ("-": standard input). False with a message naming the file and
// why when it cannot be read (missing, a folder, no permission) or is larger than
// kMaxScenarioBytes.
bool readScenario(const std::string& name, std::string& text, std::string& error);

}  // namespace ce::cesim
